#pragma once
// The plain requests that some pages send to the backend themselves (the scheduled-messages list and
// its deletion, the activity report, the contacts page): an address under the backend API base, no
// header and no body, with the stored login's instanceId and tokenId in the query.
//
// The outcome says what went wrong in the program's own words: an operator may see `problem` after
// "Error: ", so it never holds the address (which carries the token) or Qt's error text.
#include "api/shared_service.h"
#include "platform/http_client.h"
#include "platform/url_encoding.h"

#include <QFuture>
#include <QStringList>
#include <functional>
#include <optional>

struct DirectReply {
    std::optional<HttpResponse> response;  // absent when nothing came back
    QString problem;                       // why nothing came back ("" with a response)

    int status() const { return response ? response->status : 0; }
};

namespace DirectRequest {
inline const QString& kNoLogin = SharedService::kNoLoginText;
inline const QString kRefusedAddress = QStringLiteral("The backend address cannot be used for this request.");
inline const QString kNoResponse = QStringLiteral("The server could not be reached.");
inline const QString kNotJson = QStringLiteral("The server's reply could not be read.");

// method: "GET" or "DELETE". segments follow "api/"; each is encoded as one path segment ("", "."
// and ".." send nothing). The login, read afresh, adds instanceId and tokenId as the last query
// parameters.
QFuture<DirectReply> send(const QByteArray& method, const QStringList& segments, const QueryItems& query = {});

// The query of the pages that place the credentials among their own parameters, built from the login.
using QueryOf = std::function<QueryItems(const LoginRecord& login)>;
// A GET of "api/" + path with the given login (an export reads it once for all its pages).
QFuture<DirectReply> get(const LoginRecord& login, const QString& path, const QueryOf& query);
// As above after reading the login record afresh.
QFuture<DirectReply> get(const QString& path, QueryOf query);
} // namespace DirectRequest
