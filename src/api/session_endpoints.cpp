/*
 * Covers signing in, the QR code, the admin message and account deletion. Signing in works with
 * the credentials it is given and stores them only after the backend has confirmed them; the QR
 * code and deletion rely on the stored login. Apart from signing in, the methods fold every
 * failure into one empty or false result, so callers cannot tell a missing response from a
 * refusal.
 */
#include "api/session_endpoints.h"

#include "api/api_transport.h"
#include "api/endpoint_calls.h"
#include "platform/future_utils.h"

#include <QJsonObject>

// Resolves exactly once on each path: Refused as soon as a check fails, otherwise after the
// attempt to store the credentials.
QFuture<SignInOutcome> SessionEndpoints::validateInstance(const QString& instanceId, const QString& token)
{
    const auto req = Endpoint::jsonHeaderGet(ApiTransport::apiUrl(
        {QStringLiteral("validate-instance")}, {{QStringLiteral("instanceId"), instanceId}, {QStringLiteral("token"), token}}));
    if (!req) return cc::readyFuture(SignInOutcome::Refused);
    cc::Deferred<SignInOutcome> d;
    cc::onResult(ApiTransport::sendPlain(*req), [d, instanceId, token](SendOutcome sent) {
        const std::optional<HttpResponse>& r = sent.response;
        if (!r || r->status != 200) {
            d.resolve(SignInOutcome::Refused);
            return;
        }
        const auto body = ApiTransport::parseBody(*r);
        // An unreadable body, one that is not an object and one without "data" all become a value
        // that fails the object test below.
        const QJsonValue data = body && body->isObject() ? body->toObject().value(u"data") : QJsonValue();
        if (!data.isObject()) {
            d.resolve(SignInOutcome::Refused);
            return;
        }
        const QJsonObject o = data.toObject();
        // The status must be the text "valid"; a missing one reads as "" and is refused. Only a
        // JSON true counts as deactivated, so an absent flag or false passes.
        if (o.value(u"status").toString() != u"valid" || o.value(u"isDeactivated") == QJsonValue(true)) {
            d.resolve(SignInOutcome::Refused);
            return;
        }
        // Without the protected store the console cannot stay signed in; the caller says why.
        cc::onResult(SharedService::setLoginDetails(instanceId, token), [d](bool stored) {
            d.resolve(stored ? SignInOutcome::Valid : SignInOutcome::NotStored);
        });
    });
    return d.future();
}

QFuture<std::optional<QJsonValue>> SessionEndpoints::getQRCode()
{
    InstanceCall call;
    call.path = {QStringLiteral("instance"), QStringLiteral("qrCode")};
    call.jsonHeader = true;
    return cc::mapFuture(ApiTransport::sendInstance(call), [](SendOutcome sent) -> std::optional<QJsonValue> {
        const std::optional<HttpResponse>& r = sent.response;
        if (!r || r->status != 200) return std::nullopt;
        // The body is returned as parsed, with no check of its shape, so the caller has to inspect
        // it.
        return ApiTransport::parseBody(*r);
    });
}

QFuture<QString> SessionEndpoints::adminMessage()
{
    const auto req = Endpoint::jsonHeaderGet(ApiTransport::apiUrl({QStringLiteral("admin-message")}));
    if (!req) return cc::readyFuture(QString());
    return cc::mapFuture(ApiTransport::sendPlain(*req), [](SendOutcome sent) -> QString {
        const std::optional<HttpResponse>& r = sent.response;
        // No response, a status other than 200 and a "data" that is not text all give "", the same
        // as having no message to show.
        if (!r || r->status != 200) return {};
        const auto body = ApiTransport::parseBody(*r);
        if (!body || !body->isObject()) return {};
        const QJsonValue data = body->toObject().value(u"data");
        return data.isString() ? data.toString() : QString();
    });
}

QFuture<bool> SessionEndpoints::deleteAccount()
{
    auto response = ApiTransport::sendWithLogin([](const LoginRecord& login) -> std::optional<HttpRequest> {
        return Endpoint::jsonHeaderGet(ApiTransport::apiUrl({QStringLiteral("customer-delete-account")},
                                                            {{QStringLiteral("instanceId"), login.instanceId},
                                                             {QStringLiteral("token"), login.tokenId}}));
    });
    return cc::mapFuture(response, [](SendOutcome sent) {
        // The body is not read: exactly 200 means deleted, and even another status in the 200s
        // gives false.
        const std::optional<HttpResponse>& r = sent.response; return r && r->status == 200; });
}
