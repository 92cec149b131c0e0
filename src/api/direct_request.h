#pragma once
// Plain GETs of the pages that ask the backend directly (the activity report, the contacts page):
// no header and no body, the stored credentials in the query. A request that brings no response
// says why in the program's own words (never Qt's error text or the address: both carry the token).
#include "api/shared_service.h"
#include "platform/http_client.h"
#include "platform/url_encoding.h"

#include <QFuture>
#include <QString>
#include <functional>
#include <optional>

struct DirectReply {
    std::optional<HttpResponse> response;  // a status line came back
    QString error;                         // otherwise: why not ("" when a response came)
};

namespace DirectRequest {

inline const QString kNoLogin = QStringLiteral("not signed in");
inline const QString kNoAddress = QStringLiteral("the server address cannot carry the login");
inline const QString kNoResponse = QStringLiteral("no response from the server");

// GET "api/" + path with the query built from the login record.
QFuture<DirectReply> get(const LoginRecord& login, const QString& path,
                         const std::function<QueryItems(const LoginRecord&)>& query);
// As above after reading the login record afresh.
QFuture<DirectReply> get(const QString& path, std::function<QueryItems(const LoginRecord&)> query);

} // namespace DirectRequest
