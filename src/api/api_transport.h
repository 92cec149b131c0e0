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

// The decoded JSON object of a reply plus "_ok" (status 200 to 299) and "_status" (0: no response).
using ReplyMap = QJsonObject;

namespace Reply {
bool ok(const ReplyMap& map);
int status(const ReplyMap& map);
// The body's "message" (or "error") when it is a non-empty text, else the fallback.
QString message(const ReplyMap& map, const QString& fallback);
// The body's "message" when it is a non-empty text, else the fallback; "error" is never read. The
// business tools' pages show refusals with this one.
QString messageOnly(const ReplyMap& map, const QString& fallback);
// A finished operation's reply; the network-error map when it gave none (cancelled).
ReplyMap of(const QFuture<ReplyMap>& done);
} // namespace Reply

// One request to an instance's endpoint: "api/" + instance id + "/" + path segments, with the query
// "token" first and then these items.
struct InstanceCall {
    QByteArray method = "GET";
    QStringList path;
    QueryItems query;
    std::optional<OrderedJson> json;  // sent with the JSON header and charset
    bool jsonHeader = false;          // the JSON header on a request without a body
};

class ApiTransport {
public:
    static inline const QString kNetworkErrorMessage = QStringLiteral("Network error. Please try again.");

    static ReplyMap _decodeResponse(const HttpResponse& response);
    static ReplyMap _networkError();
    static QString getMimeType(const QString& path);

    // "application/json" for GETs that carry it; with "; charset=utf-8" when a JSON body is sent.
    static QByteArray jsonContentType(bool withBody);

    // The backend API base followed by "api/" and the segments (each encoded as one segment).
    static std::optional<QUrl> apiUrl(const QStringList& segments, const QueryItems& query = {});

    // Builds the request for an instance endpoint from the login record; nothing when a segment is
    // refused ("", ".", "..").
    static std::optional<HttpRequest> instanceRequest(const LoginRecord& login, const InstanceCall& call);

    // Reads the login record, builds the request with it and sends it. Nothing when there is no
    // record, the builder refuses, or no response came.
    using RequestBuilder = std::function<std::optional<HttpRequest>(const LoginRecord&)>;
    static QFuture<std::optional<HttpResponse>> sendWithLogin(RequestBuilder builder);
    // Sends a request that needs no login record; nothing when no response came.
    static QFuture<std::optional<HttpResponse>> sendPlain(const HttpRequest& request);

    static QFuture<std::optional<HttpResponse>> sendInstance(const InstanceCall& call);
    // The reply-map convention: the reply map, or the network-error map when nothing came back.
    static QFuture<ReplyMap> callInstance(const InstanceCall& call);
    static QFuture<ReplyMap> toReplyMap(QFuture<std::optional<HttpResponse>> response);

    // Parses a reply body as JSON by its declared charset; nothing when it is not JSON.
    static std::optional<QJsonValue> parseBody(const HttpResponse& response);
};
