#include "api/direct_request.h"

#include "api/api_transport.h"
#include "api/shared_service.h"
#include "platform/future_utils.h"

QFuture<DirectReply> DirectRequest::send(const QByteArray& method, const QStringList& segments, const QueryItems& query)
{
    cc::Deferred<DirectReply> d;
    cc::onResult(SharedService::loginDetails(), [d, method, segments, query](std::optional<LoginRecord> login) {
        if (!login) return d.resolve({std::nullopt, kNoLogin});
        QueryItems items = query;
        items.append({QStringLiteral("instanceId"), login->instanceId});
        items.append({QStringLiteral("tokenId"), login->tokenId});
        const auto url = ApiTransport::apiUrl(segments, items);
        if (!url) return d.resolve({std::nullopt, kRefusedAddress});
        HttpRequest request;
        request.method = method;
        request.url = *url;
        cc::onResult(ApiTransport::sendPlain(request), [d](std::optional<HttpResponse> r) {
            if (!r) return d.resolve({std::nullopt, kNoResponse});
            d.resolve({std::move(r), QString()});
        });
    });
    return d.future();
}
