/*
 * Sends requests without headers or body and reduces each outcome to a response or a problem text.
 * The login is read first, then the query is completed with it, and sendWith builds the address
 * and sends. Callers that already hold a login use the first get and skip the read.
 */
#include "api/direct_request.h"

#include "api/api_transport.h"
#include "platform/future_utils.h"

namespace DirectRequest {

namespace {

QFuture<DirectReply> sendWith(const QByteArray& method, const QStringList& segments, const QueryItems& items)
{
    const auto url = ApiTransport::apiUrl(segments, items);
    // No address means nothing is sent, yet the caller still gets a finished future and needs no
    // separate path for it.
    if (!url) return cc::readyFuture(DirectReply{std::nullopt, kRefusedAddress});
    HttpRequest request;
    request.method = method;
    request.url = *url;
    return cc::mapFuture(ApiTransport::sendPlain(request), [](SendOutcome sent) {
        // Any response counts, whatever its status: a 500 arrives with an empty problem, so
        // callers must check status() too.
        if (sent.response) return DirectReply{std::move(sent.response), QString()};
        return DirectReply{std::nullopt, sent.unsent.isEmpty() ? kNoResponse : sent.unsent};
    });
}

// Reads the login record, then sends what `request` makes of it.
QFuture<DirectReply> withLogin(std::function<QFuture<DirectReply>(const LoginRecord&)> request)
{
    cc::Deferred<DirectReply> d;
    cc::onResult(SharedService::readLogin(), [d, request = std::move(request)](LoginRead login) {
        // A failed read ends the chain here with its own problem text, and the request function is
        // not called.
        if (!login.record) return d.resolve({std::nullopt, login.problem});
        cc::onResult(request(*login.record), [d](DirectReply r) { d.resolve(std::move(r)); });
    });
    return d.future();
}

} // namespace

QFuture<DirectReply> send(const QByteArray& method, const QStringList& segments, const QueryItems& query)
{
    return withLogin([method, segments, query](const LoginRecord& login) {
        // A working copy, because the captured query is const inside this lambda.
        QueryItems items = query;
        items.append({QStringLiteral("instanceId"), login.instanceId});
        items.append({QStringLiteral("tokenId"), login.tokenId});
        return sendWith(method, segments, items);
    });
}

QFuture<DirectReply> get(const LoginRecord& login, const QString& path, const QueryOf& query)
{
    // The path is passed as a single segment, and nothing is added to the query: the credentials
    // are there only if the query function puts them in.
    return sendWith("GET", {path}, query(login));
}

QFuture<DirectReply> get(const QString& path, QueryOf query)
{
    return withLogin([path, query = std::move(query)](const LoginRecord& login) { return get(login, path, query); });
}

} // namespace DirectRequest
