#pragma once
// What every backend operation shares: the one HTTP client, addressing with the stored credentials,
// the headers, and the reply map. The endpoint families build on these helpers.
#include "api/shared_service.h"
#include "platform/http_client.h"
#include "platform/ordered_json.h"
#include "platform/url_encoding.h"

#include <QFuture>
#include <QJsonObject>
#include <functional>
#include <optional>

// The decoded JSON object of a reply plus "_ok" (status 200 to 299) and "_status" (0: no response);
// "_unreadable" (true) when the body was not a JSON object.
using ReplyMap = QJsonObject;

namespace Reply {
// The status alone: what a send or a save counts as accepted.
bool ok(const ReplyMap& map);
int status(const ReplyMap& map);
// The body was a JSON object (it may still lack the keys a page reads).
bool readable(const ReplyMap& map);
// What a load counts as its success: accepted and its body read. An accepted reply that cannot be
// read is a failed load, never an empty one.
bool loaded(const ReplyMap& map);
// The body's "message" (or "error") when it is a non-empty text, else the fallback.
QString message(const ReplyMap& map, const QString& fallback);
// The body's "message" when it is a non-empty text, else the fallback; "error" is never read. The
// business tools' pages show refusals with this one.
QString messageOnly(const ReplyMap& map, const QString& fallback);
// A finished operation's reply; the network-error map when it gave none (cancelled).
ReplyMap of(const QFuture<ReplyMap>& done);
} // namespace Reply

// What a reply's key that holds a long list held (ApiTransport::decodeListed).
enum class ListShape { Absent, Null, List, Other };

// Takes a reply's list one element at a time, in order.
struct ListReader {
    std::function<void()> restart;                   // forget the elements given so far
    // The next element; an undefined value stands for one that cannot be read (its place in the
    // list is clear, its text is not JSON), which the reader skips as it skips a row it cannot use.
    std::function<void(const QJsonValue&)> element;
};

// A reply map without its long list, which went to a reader, and what the list's key held.
struct ListedReply {
    ReplyMap map;
    ListShape shape = ListShape::Absent;
};

// One request to an instance's endpoint: "api/" + instance id + "/" + path segments, with the query
// "token" first and then these items.
struct InstanceCall {
    QByteArray method = "GET";
    QStringList path;
    QueryItems query;
    std::optional<OrderedJson> json;  // sent with the JSON header and charset
    bool jsonHeader = false;          // the JSON header on a request without a body
};

// What a send gave: the response when one came back. Without one, `unsent` says why the request
// never left the console (in the program's own words: never the address or the token); when it is
// empty the request went out and no answer came.
struct SendOutcome {
    std::optional<HttpResponse> response;
    QString unsent;

    static SendOutcome notSent(QString why) { return {std::nullopt, std::move(why)}; }
};

// A request made from the login record, or why none could be made. A builder that gives no request
// and no reason had its address refused.
struct BuiltRequest {
    BuiltRequest(std::nullopt_t) {}
    BuiltRequest(std::optional<HttpRequest> made) : request(std::move(made)) {}
    BuiltRequest(HttpRequest made) : request(std::move(made)) {}
    static BuiltRequest refused(QString why)
    {
        BuiltRequest b = std::nullopt;
        b.unsent = std::move(why);
        return b;
    }

    std::optional<HttpRequest> request;
    QString unsent;
};

class ApiTransport {
public:
    static inline const QString kNetworkErrorMessage = QStringLiteral("Network error. Please try again.");

    static ReplyMap _decodeResponse(const HttpResponse& response);
    static ReplyMap _networkError();
    // The reply map of a request that never went out: `_ok` false, `_status` 0 and the reason as
    // its message, so no screen shows it as the backend's refusal or as a lost connection.
    static ReplyMap _unsentError(const QString& why);
    // Why an address was refused: the address setting's problem when it is that, else an id that
    // cannot stand as a path segment.
    static QString refusedAddressText();
    // A file that cannot be read for an upload, named by its file name only.
    static QString unreadableFileText(const QString& path);
    static QString getMimeType(const QString& path);

    // "application/json" for GETs that carry it; with "; charset=utf-8" when a JSON body is sent.
    static QByteArray jsonContentType(bool withBody);

    // The backend API base followed by "api/" and the segments (each encoded as one segment).
    static std::optional<QUrl> apiUrl(const QStringList& segments, const QueryItems& query = {});

    // Builds the request for an instance endpoint from the login record; nothing when a segment is
    // refused ("", ".", "..").
    static std::optional<HttpRequest> instanceRequest(const LoginRecord& login, const InstanceCall& call);

    // Reads the login record, builds the request with it and sends it. No response when there is
    // no record, the builder refuses, or none came; the outcome says which.
    using RequestBuilder = std::function<BuiltRequest(const LoginRecord&)>;
    static QFuture<SendOutcome> sendWithLogin(RequestBuilder builder);
    // Sends a request that needs no login record.
    static QFuture<SendOutcome> sendPlain(const HttpRequest& request);

    static QFuture<SendOutcome> sendInstance(const InstanceCall& call);
    // The reply-map convention: the reply map; the network-error map when the request went out and
    // nothing came back; the unsent map when it never went out.
    static QFuture<ReplyMap> callInstance(const InstanceCall& call);
    static QFuture<ReplyMap> toReplyMap(QFuture<SendOutcome> response);

    // Parses a reply body as JSON by its declared charset; nothing when it is not JSON.
    static std::optional<QJsonValue> parseBody(const HttpResponse& response);

    // The reply map of a response whose body holds a long list under `key`: every other key of the
    // body, with "_ok" and "_status", while the list's elements go to `reader` one by one as they are
    // decoded, so that a large reply never stands in memory as one document beside what is made of
    // it. Whenever the whole body reads, the map and the elements are those that _decodeResponse
    // gives; `shape` says what the key held there. A body that does not read as a whole but whose
    // list and other keys do, element by element, gives the readable elements and an undefined value
    // for each unreadable one; any other body gives the unreadable map.
    static ReplyMap decodeListed(const HttpResponse& response, QStringView key, const ListReader& reader,
                                 ListShape* shape);
    // Takes the list under `key` out of a reply map, giving its elements to `reader`.
    static ListShape takeList(ReplyMap& map, QStringView key, const ListReader& reader);
    // toReplyMap's reply map, the list under `key` given to `reader` (decodeListed).
    static QFuture<ListedReply> toListedReply(QFuture<SendOutcome> response, const QString& key, ListReader reader);
};
