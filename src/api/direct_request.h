#pragma once
// The plain requests that some pages send to the backend themselves (the scheduled-messages list and
// its deletion): an address under the backend API base, no header and no body, with the stored
// login's instanceId and tokenId, read afresh, as the last query parameters.
//
// The outcome says what went wrong in the program's own words: an operator may see `problem` after
// "Error: ", so it never holds the address (which carries the token) or Qt's error text.
#include "platform/http_client.h"
#include "platform/url_encoding.h"

#include <QFuture>
#include <QStringList>
#include <optional>

struct DirectReply {
    std::optional<HttpResponse> response;  // absent when nothing came back
    QString problem;                       // why nothing came back ("" with a response)

    int status() const { return response ? response->status : 0; }
};

namespace DirectRequest {
inline const QString kNoLogin = QStringLiteral("No stored login was found. Sign in again.");
inline const QString kRefusedAddress = QStringLiteral("The backend address cannot be used for this request.");
inline const QString kNoResponse = QStringLiteral("The server could not be reached.");
inline const QString kNotJson = QStringLiteral("The server's reply could not be read.");

// method: "GET" or "DELETE". segments follow "api/"; each is encoded as one path segment ("", "."
// and ".." send nothing).
QFuture<DirectReply> send(const QByteArray& method, const QStringList& segments, const QueryItems& query = {});
} // namespace DirectRequest
