#pragma once
// Short forms of the requests that the endpoint families send to an instance's endpoints, and the
// multipart uploads of local files. A file part carries the file's bytes (read from disk while the
// request is sent), the last component of its path as file name, and the type that
// ApiTransport::getMimeType gives for the path.
#include "api/api_transport.h"

#include <QFuture>
#include <optional>

using FormFields = QList<QPair<QString, QString>>;

namespace Endpoint {

// Reply-map calls: GET without a header, a bodiless request of any method, a request with a JSON body.
QFuture<ReplyMap> get(const QStringList& path, const QueryItems& query = {});
QFuture<ReplyMap> bodiless(const QByteArray& method, const QStringList& path);
QFuture<ReplyMap> json(const QByteArray& method, const QStringList& path, const OrderedJson& body,
                       const QueryItems& query = {});

// A GET to the address with the JSON header and no body; nothing when there is no address.
std::optional<HttpRequest> jsonHeaderGet(const std::optional<QUrl>& url);

// Appends one file part read from the path; false, with the body unchanged, when the file cannot be
// read.
bool addFile(MultipartBody& body, const QString& partName, const QString& path);
// A POST of the body with its multipart content type and no other header of the console's own.
HttpRequest multipartPost(const QUrl& url, const MultipartBody& body);

// A multipart POST to an instance's endpoint: the fields in order, then one file part. Nothing sent
// (the network-error map) when the file cannot be read.
QFuture<ReplyMap> upload(const QStringList& path, const QueryItems& query, const FormFields& fields,
                         const QString& partName, const QString& filePath);

} // namespace Endpoint
