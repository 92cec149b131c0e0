#include "api/api_transport.h"

#include "platform/app_config.h"
#include "platform/future_utils.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QStringDecoder>

namespace Reply {
bool ok(const ReplyMap& map) { return map.value(u"_ok").toBool(); }
int status(const ReplyMap& map) { return map.value(u"_status").toInt(); }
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

std::optional<QJsonValue> ApiTransport::parseBody(const HttpResponse& response)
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
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid()) return std::nullopt;
    const QString text = decoder.decode(response.body);
    if (decoder.hasError()) return std::nullopt;
    QJsonParseError err{};
    // fromJson accepts any top-level value when wrapped, so scalars parse as well as objects.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text.toUtf8() + "]", &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) return std::nullopt;
    return doc.array().at(0);
}

ReplyMap ApiTransport::_decodeResponse(const HttpResponse& response)
{
    ReplyMap map;
    if (const auto body = parseBody(response); body && body->isObject()) map = body->toObject();
    map.insert(QStringLiteral("_ok"), response.status >= 200 && response.status <= 299);
    map.insert(QStringLiteral("_status"), response.status);
    return map;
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
        return r.unsent.isEmpty() ? _networkError() : _unsentError(r.unsent);
    });
}

QFuture<ReplyMap> ApiTransport::callInstance(const InstanceCall& call) { return toReplyMap(sendInstance(call)); }
