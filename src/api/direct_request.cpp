#include "api/direct_request.h"

#include "api/api_transport.h"
#include "platform/future_utils.h"

namespace DirectRequest {

QFuture<DirectReply> get(const LoginRecord& login, const QString& path,
                         const std::function<QueryItems(const LoginRecord&)>& query)
{
    const auto url = ApiTransport::apiUrl({path}, query(login));
    if (!url) return cc::readyFuture(DirectReply{std::nullopt, kNoAddress});
    HttpRequest request;
    request.url = *url;
    return cc::mapFuture(ApiTransport::sendPlain(request), [](std::optional<HttpResponse> r) {
        return r ? DirectReply{std::move(r), QString()} : DirectReply{std::nullopt, kNoResponse};
    });
}

QFuture<DirectReply> get(const QString& path, std::function<QueryItems(const LoginRecord&)> query)
{
    cc::Deferred<DirectReply> done;
    cc::onResult(SharedService::loginDetails(), [done, path, query = std::move(query)](std::optional<LoginRecord> login) {
        if (!login) {
            done.resolve({std::nullopt, kNoLogin});
            return;
        }
        cc::onResult(get(*login, path, query), [done](DirectReply r) { done.resolve(std::move(r)); });
    });
    return done.future();
}

} // namespace DirectRequest
