#include "api/api_transport.h"

#include "platform/app_config.h"
#include "platform/future_utils.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QStringDecoder>
#include <string>

namespace Reply {
bool ok(const ReplyMap& map) { return map.value(u"_ok").toBool(); }
int status(const ReplyMap& map) { return map.value(u"_status").toInt(); }
bool readable(const ReplyMap& map) { return !map.value(u"_unreadable").toBool(); }
bool loaded(const ReplyMap& map) { return ok(map) && readable(map); }
namespace {
std::optional<QString> nonEmptyText(const ReplyMap& map, QStringView key)
{
    const QJsonValue v = map.value(key);
    if (v.isString() && !v.toString().isEmpty()) return v.toString();
    return std::nullopt;
}
} // namespace

QString message(const ReplyMap& map, const QString& fallback)
{
    return nonEmptyText(map, u"message").value_or(nonEmptyText(map, u"error").value_or(fallback));
}

QString messageOnly(const ReplyMap& map, const QString& fallback) { return nonEmptyText(map, u"message").value_or(fallback); }
ReplyMap of(const QFuture<ReplyMap>& done) { return done.resultCount() > 0 ? done.result() : ApiTransport::_networkError(); }
} // namespace Reply

namespace {
// The charset the reply's Content-Type declares; UTF-8 when it declares none.
QByteArray charsetOf(const HttpResponse& response)
{
    QByteArray charset = "utf-8";
    const QByteArray type = response.header("Content-Type");
    for (QByteArray param : type.split(';')) {
        param = param.trimmed();
        if (param.toLower().startsWith("charset=")) {
            charset = param.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    return charset;
}

// The reply map of a send that brought no reply: it never went out, or the connection failed.
ReplyMap unansweredMap(const SendOutcome& r)
{
    return r.unsent.isEmpty() ? ApiTransport::_networkError() : ApiTransport::_unsentError(r.unsent);
}
} // namespace

std::optional<QJsonValue> ApiTransport::parseBody(const HttpResponse& response)
{
    const QByteArray charset = charsetOf(response);
    QByteArray utf8;
    if (QStringConverter::encodingForName(charset.constData()) == QStringConverter::Utf8) {
        // Checked, not turned into UTF-16 and back: a body of megabytes stays off the UI thread's
        // time. The check is the parser's to skip: it takes an escaped byte as it is. A byte order
        // mark is dropped, as a decoder does.
        if (!response.body.isValidUtf8()) return std::nullopt;
        utf8 = response.body.startsWith("\xEF\xBB\xBF") ? response.body.sliced(3) : response.body;
    } else {
        QStringDecoder decoder(charset.constData());
        if (!decoder.isValid()) return std::nullopt;
        const QString text = decoder.decode(response.body);
        if (decoder.hasError()) return std::nullopt;
        utf8 = text.toUtf8();
    }
    QJsonParseError err{};
    // fromJson accepts any top-level value when wrapped, so scalars parse as well as objects.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + utf8 + "]", &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) return std::nullopt;
    return doc.array().at(0);
}


namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A body split where its list stands; read by hand only as far as finding it needs, everything else
// is left to the JSON parser. A body this reader does not follow plainly is decoded whole instead.
class ListedBody {
public:
    explicit ListedBody(const QByteArray& body) : p(body.constData()), n(body.size()) {}

    qsizetype space(qsizetype i) const
    {
        while (i < n && isSpace(p[i])) ++i;
        return i;
    }

    // One past the end of the value at `i` when its brackets and quotes close as a value's do, at
    // any depth (the parser judges the rest); -1 where they cannot.
    qsizetype valueEnd(qsizetype i) const
    {
        if (i >= n) return -1;
        if (p[i] == '"') {
            for (qsizetype k = i + 1; k < n; ++k) {
                if (p[k] == '\\') ++k;
                else if (p[k] == '"') return k + 1;
            }
            return -1;
        }
        if (p[i] == '{' || p[i] == '[') {
            std::string open;  // the closing bracket each open one waits for (a row's few fit inline)
            for (qsizetype k = i; k < n; ++k) {
                const char c = p[k];
                if (c == '"') {
                    const qsizetype end = valueEnd(k);
                    if (end < 0) return -1;
                    k = end - 1;
                } else if (c == '{' || c == '[') {
                    open.push_back(c == '{' ? '}' : ']');
                } else if (c == '}' || c == ']') {
                    if (open.empty() || open.back() != c) return -1;
                    open.pop_back();
                    if (open.empty()) return k + 1;
                }
            }
            return -1;
        }
        qsizetype k = i;
        while (k < n && !isSpace(p[k]) && p[k] != ',' && p[k] != ']' && p[k] != '}') ++k;
        return k > i ? k : -1;
    }

    // Finds the value of the top-level `key`, a list, once: false when the body is not an object
    // this reader follows, names the key twice or under escapes, or holds anything but a list there.
    bool findList(QByteArrayView key)
    {
        qsizetype i = space(0);
        if (i >= n || p[i] != '{') return false;
        i = space(i + 1);
        if (i < n && p[i] == '}') return false;
        for (;;) {
            if (i >= n || p[i] != '"') return false;
            const qsizetype keyEnd = valueEnd(i);
            if (keyEnd < 0) return false;
            const QByteArrayView name(p + i + 1, keyEnd - i - 2);
            if (name.contains('\\')) return false;
            i = space(keyEnd);
            if (i >= n || p[i] != ':') return false;
            i = space(i + 1);
            const qsizetype end = valueEnd(i);
            if (end < 0) return false;
            if (name == key) {
                if (listStart >= 0 || p[i] != '[') return false;
                listStart = i;
                listEnd = end;
            }
            i = space(end);
            if (i < n && p[i] == ',') {
                i = space(i + 1);
                continue;
            }
            if (i < n && p[i] == '}') return listStart >= 0;
            return false;
        }
    }

    // Gives the list's elements to `element`, each parsed alone (an undefined value for one that is
    // not JSON): false when the list is not separated as a list's elements are.
    bool readList(const std::function<void(const QJsonValue&)>& element) const
    {
        qsizetype i = space(listStart + 1);
        if (i < listEnd && p[i] == ']') return i + 1 == listEnd;
        for (;;) {
            const qsizetype end = valueEnd(i);
            if (end < 0 || end > listEnd) return false;
            element(parsed(i, end));
            i = space(end);
            if (i < listEnd && p[i] == ',') {
                i = space(i + 1);
                continue;
            }
            return i < listEnd && p[i] == ']' && i + 1 == listEnd;
        }
    }

    // The body with an empty list in the list's place.
    QByteArray withoutList() const
    {
        return QByteArray(p, listStart) + "[]" + QByteArray(p + listEnd, n - listEnd);
    }

private:
    // The value of p[i, end), or undefined when it is not JSON in UTF-8 (a number out of range, a
    // byte that is not UTF-8, nesting deeper than the parser goes).
    QJsonValue parsed(qsizetype i, qsizetype end) const
    {
        const QByteArrayView text(p + i, end - i);
        if (!text.isValidUtf8()) return QJsonValue(QJsonValue::Undefined);
        QJsonParseError error{};
        if (p[i] == '{' || p[i] == '[') {
            const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), text.size()), &error);
            if (error.error != QJsonParseError::NoError) return QJsonValue(QJsonValue::Undefined);
            return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
        }
        const QJsonDocument doc = QJsonDocument::fromJson("[" + text.toByteArray() + "]", &error);
        if (error.error != QJsonParseError::NoError || doc.array().size() != 1) return QJsonValue(QJsonValue::Undefined);
        return doc.array().at(0);
    }

    const char* p;
    qsizetype n;
    qsizetype listStart = -1;
    qsizetype listEnd = -1;
};

ReplyMap withStatus(ReplyMap map, const HttpResponse& response, bool readable)
{
    map.insert(QStringLiteral("_ok"), response.status >= 200 && response.status <= 299);
    map.insert(QStringLiteral("_status"), response.status);
    if (readable) map.remove(u"_unreadable");
    else map.insert(QStringLiteral("_unreadable"), true);
    return map;
}

} // namespace

ReplyMap ApiTransport::_decodeResponse(const HttpResponse& response)
{
    ReplyMap map;
    const auto body = parseBody(response);
    const bool readable = body && body->isObject();
    if (readable) map = body->toObject();
    return withStatus(std::move(map), response, readable);
}

ListShape ApiTransport::takeList(ReplyMap& map, QStringView key, const ListReader& reader)
{
    const QJsonValue list = map.value(key);
    map.remove(key);
    if (list.isUndefined()) return ListShape::Absent;
    if (list.isNull()) return ListShape::Null;
    if (!list.isArray()) return ListShape::Other;
    for (const QJsonValue& element : list.toArray()) reader.element(element);
    return ListShape::List;
}

ReplyMap ApiTransport::decodeListed(const HttpResponse& response, QStringView key, const ListReader& reader,
                                    ListShape* shape)
{
    // JSON as it is sent (UTF-8) is read where it lies, its list one element at a time: what stays
    // of a large page is its rows, and the parser's work goes back to the allocator row by row.
    const QByteArray name = key.toUtf8();
    ListedBody body(response.body);
    // The rest of the body must read as it is; the list's elements are judged one by one, so that
    // one unreadable row (a number out of range, bytes that are not UTF-8) costs that row alone.
    if (charsetOf(response).compare("utf-8", Qt::CaseInsensitive) == 0 && body.findList(name)) {
        const QByteArray restText = body.withoutList();
        QJsonParseError error{};
        const QJsonDocument rest =
            restText.isValidUtf8() ? QJsonDocument::fromJson(restText, &error) : QJsonDocument();
        if (error.error == QJsonParseError::NoError && rest.isObject()) {
            if (body.readList(reader.element)) {
                ReplyMap map = rest.object();
                map.remove(key);
                *shape = ListShape::List;
                return withStatus(std::move(map), response, true);
            }
            // Not a list after all: the whole body says what it gives.
            if (reader.restart) reader.restart();
        }
    }
    ReplyMap map = _decodeResponse(response);
    *shape = takeList(map, key, reader);
    return map;
}

QFuture<ListedReply> ApiTransport::toListedReply(QFuture<SendOutcome> response, const QString& key, ListReader reader)
{
    return cc::mapFuture(response, [key, reader = std::move(reader)](SendOutcome r) {
        ListedReply out;
        if (r.response) out.map = decodeListed(*r.response, key, reader, &out.shape);
        else out.map = unansweredMap(r);
        return out;
    });
}

ReplyMap ApiTransport::_networkError()
{
    return ReplyMap{{QStringLiteral("_ok"), false},
                    {QStringLiteral("_status"), 0},
                    {QStringLiteral("message"), kNetworkErrorMessage}};
}

ReplyMap ApiTransport::_unsentError(const QString& why)
{
    return ReplyMap{{QStringLiteral("_ok"), false}, {QStringLiteral("_status"), 0}, {QStringLiteral("message"), why}};
}

QString ApiTransport::refusedAddressText()
{
    const QString setting = AppConfig::addressProblem();
    if (!setting.isEmpty()) return setting;
    return QStringLiteral("The request has no usable address (an id in it is empty). Nothing was sent.");
}

QString ApiTransport::unreadableFileText(const QString& path)
{
    return QStringLiteral("The file “%1” cannot be read. Nothing was sent.").arg(QFileInfo(path).fileName());
}

QString ApiTransport::getMimeType(const QString& path)
{
    static const QString fallback = QStringLiteral("application/octet-stream");
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(u'.');
    if (dot < 0 || dot == name.size() - 1) return fallback;
    static QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(QStringLiteral("file.") + name.mid(dot + 1).toLower(),
                                              QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault()) return fallback;
    return type.name();
}

QByteArray ApiTransport::jsonContentType(bool withBody)
{
    return withBody ? QByteArrayLiteral("application/json; charset=utf-8") : QByteArrayLiteral("application/json");
}

std::optional<QUrl> ApiTransport::apiUrl(const QStringList& segments, const QueryItems& query)
{
    // A base that would carry the token in the clear across a network gives no address at all.
    if (!AppConfig::mayCarryCredentials(AppConfig::apiBaseUrl())) return std::nullopt;
    const auto path = UrlEncoding::path(QStringList{QStringLiteral("api")} + segments);
    if (!path) return std::nullopt;
    return UrlEncoding::build(AppConfig::apiBaseUrl(), *path, query);
}

std::optional<HttpRequest> ApiTransport::instanceRequest(const LoginRecord& login, const InstanceCall& call)
{
    QueryItems query{{QStringLiteral("token"), login.tokenId}};
    query += call.query;
    const auto url = apiUrl(QStringList{login.instanceId} + call.path, query);
    if (!url) return std::nullopt;
    HttpRequest req;
    req.method = call.method;
    req.url = *url;
    if (call.json) {
        req.headers.append({"Content-Type", jsonContentType(true)});
        req.body = call.json->toJson();
    } else if (call.jsonHeader) {
        req.headers.append({"Content-Type", jsonContentType(false)});
    }
    return req;
}

QFuture<SendOutcome> ApiTransport::sendPlain(const HttpRequest& request)
{
    if (!AppConfig::mayCarryCredentials(request.url)) return cc::readyFuture(SendOutcome::notSent(refusedAddressText()));
    return cc::mapFuture(HttpClient::send(request), [](HttpResponse r) -> SendOutcome {
        if (!r.received) return SendOutcome::notSent(r.unsent);
        return {std::move(r), QString()};
    });
}

QFuture<SendOutcome> ApiTransport::sendWithLogin(RequestBuilder builder)
{
    cc::Deferred<SendOutcome> d;
    cc::onResult(SharedService::readLogin(), [d, builder = std::move(builder)](LoginRead login) {
        if (!login.record) {
            d.resolve(SendOutcome::notSent(login.problem));
            return;
        }
        const BuiltRequest built = builder(*login.record);
        if (!built.request) {
            d.resolve(SendOutcome::notSent(built.unsent.isEmpty() ? refusedAddressText() : built.unsent));
            return;
        }
        cc::onResult(sendPlain(*built.request), [d](SendOutcome r) { d.resolve(std::move(r)); });
    });
    return d.future();
}

QFuture<SendOutcome> ApiTransport::sendInstance(const InstanceCall& call)
{
    return sendWithLogin([call](const LoginRecord& login) { return BuiltRequest(instanceRequest(login, call)); });
}

QFuture<ReplyMap> ApiTransport::toReplyMap(QFuture<SendOutcome> response)
{
    return cc::mapFuture(response, [](SendOutcome r) {
        if (r.response) return _decodeResponse(*r.response);
        return unansweredMap(r);
    });
}

QFuture<ReplyMap> ApiTransport::callInstance(const InstanceCall& call) { return toReplyMap(sendInstance(call)); }
