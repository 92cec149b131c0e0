/*
 * Fills in InstanceCall and HttpRequest values for the endpoint classes and passes the calls to
 * ApiTransport. The multipart helpers build on each other: addFile describes the file part,
 * multipartPost wraps the finished body, and upload joins both once the login is known.
 */
#include "api/endpoint_calls.h"

#include <QFileInfo>

namespace Endpoint {

QFuture<ReplyMap> get(const QStringList& path, const QueryItems& query)
{
    InstanceCall call;
    call.path = path;
    call.query = query;
    return ApiTransport::callInstance(call);
}

QFuture<ReplyMap> bodiless(const QByteArray& method, const QStringList& path)
{
    InstanceCall call;
    call.method = method;
    call.path = path;
    return ApiTransport::callInstance(call);
}

QFuture<ReplyMap> json(const QByteArray& method, const QStringList& path, const OrderedJson& body, const QueryItems& query)
{
    InstanceCall call;
    call.method = method;
    call.path = path;
    call.query = query;
    call.json = body;
    return ApiTransport::callInstance(call);
}

std::optional<HttpRequest> jsonHeaderGet(const std::optional<QUrl>& url)
{
    // Passes a missing address on, so callers can nest apiUrl in this call and test once.
    if (!url) return std::nullopt;
    HttpRequest req;
    req.url = *url;
    req.headers.append({"Content-Type", ApiTransport::jsonContentType(false)});
    return req;
}

bool addFile(MultipartBody& body, const QString& partName, const QString& path)
{
    // For "/tmp/a/photo.png" the part is named "photo.png", so the local folder is not sent as
    // part of the file name.
    return body.addFile(partName, QFileInfo(path).fileName(), ApiTransport::getMimeType(path).toUtf8(), path);
}

HttpRequest multipartPost(const QUrl& url, const MultipartBody& body)
{
    HttpRequest req;
    req.method = "POST";
    req.url = url;
    // The content type comes from the body itself because it names the boundary that separates the
    // parts; a fixed text would leave the receiver unable to split them.
    req.headers.append({"Content-Type", body.contentType()});
    req.multipart = body;
    return req;
}

QFuture<ReplyMap> upload(const QStringList& path, const QueryItems& query, const FormFields& fields,
                         const QString& partName, const QString& filePath)
{
    // Captures copies, since the parameters are references and the lambda runs after the login
    // record has been read.
    return ApiTransport::toReplyMap(ApiTransport::sendWithLogin([=](const LoginRecord& login) -> BuiltRequest {
        InstanceCall call;
        call.method = "POST";
        call.path = path;
        call.query = query;
        const auto address = ApiTransport::instanceRequest(login, call);
        if (!address) return std::nullopt;
        MultipartBody body;
        for (const auto& [name, value] : fields) body.addField(name, value);
        if (!addFile(body, partName, filePath)) return BuiltRequest::refused(ApiTransport::unreadableFileText(filePath));
        return multipartPost(address->url, body);
    }));
}

} // namespace Endpoint
