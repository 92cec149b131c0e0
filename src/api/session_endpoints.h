#pragma once
// The operations that belong to the session rather than to a feature: sign-in, the linking QR code,
// the admin message and the deletion of the customer account.
#include <QFuture>
#include <QJsonValue>
#include <QString>
#include <optional>

class SessionEndpoints {
public:
    // True when the pair is valid and the instance is not deactivated; the login record is stored
    // before the result is given.
    static QFuture<bool> validateInstance(const QString& instanceId, const QString& token);
    // The decoded reply body on HTTP 200, else nothing.
    static QFuture<std::optional<QJsonValue>> getQRCode();
    // The reply's text "data" on HTTP 200, else "".
    static QFuture<QString> adminMessage();
    // True exactly on HTTP 200.
    static QFuture<bool> deleteAccount();
};
