#pragma once
// The operations that belong to the session rather than to a feature: sign-in, the linking QR code,
// the admin message and the deletion of the customer account.
#include <QFuture>
#include <QJsonValue>
#include <QString>
#include <optional>

// How a sign-in ended: Valid once the pair was accepted and the login record stored; Refused when
// the backend did not accept the pair (or gave no answer, or nothing could be sent); NotStored when
// the backend accepted it but the protected store would not take the record, so the console cannot
// stay signed in.
enum class SignInOutcome { Valid, Refused, NotStored };

class SessionEndpoints {
public:
    // Checks the pair: valid and the instance not deactivated; the login record is stored before the
    // outcome is given.
    static QFuture<SignInOutcome> validateInstance(const QString& instanceId, const QString& token);
    // The decoded reply body on HTTP 200, else nothing.
    static QFuture<std::optional<QJsonValue>> getQRCode();
    // The reply's text "data" on HTTP 200, else "".
    static QFuture<QString> adminMessage();
    // True exactly on HTTP 200.
    static QFuture<bool> deleteAccount();
};
