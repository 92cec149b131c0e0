#pragma once
// The stored login record: who is signed in, and the credentials of every backend call. It carries
// the token, so it lives in the protected credential store, never in the preferences store or a log.
#include <QFuture>
#include <QString>
#include <functional>
#include <optional>

struct LoginRecord {
    QString instanceId;
    QString tokenId;
    bool operator==(const LoginRecord&) const = default;
};

// A read of the stored record: the record, or in the program's own words why there is none to use
// (nothing stored, or a protected store that could not be read), for the operator to see.
struct LoginRead {
    std::optional<LoginRecord> record;
    QString problem;  // "" with a record
    bool unreadable = false;  // no record because the protected store refused or failed the read
};

class SharedService {
public:
    static inline const QString kNoLoginText = QStringLiteral("No stored login was found. Sign in again.");
    static inline const QString kLoginKey = QStringLiteral("login_details");
    // A hint in the preferences store, nothing secret: whether a record was stored when the console
    // last knew (written as the record is stored or removed, and mended by isLoggedIn). Start-up
    // reads it to show the sign-in page without waiting for the protected store; the record itself
    // is always read there.
    static inline const QString kStoredHintKey = QStringLiteral("login_stored");

    // The stored record, read afresh. A record still found in the preferences store is moved into the
    // protected store first. A stored text that is not an object with text instanceId and tokenId
    // counts as no record.
    static QFuture<std::optional<LoginRecord>> loginDetails();
    // The same read, saying why when it gives no record: a store that could not be read is not an
    // operator who signed out, and a send that stops there must not look like the backend's refusal.
    // Reads asked while one is on its way share its answer, so the store (and an unlock prompt it
    // shows) is asked once for all the callers that start together.
    static QFuture<LoginRead> readLogin();
    // The read start-up (and the sign-in page's retry) makes: readLogin, with the hint mended from
    // what the store said. A store that could not be read says nothing either way and leaves it.
    static QFuture<LoginRead> readLoginForStart();
    // Replaces the record; true once the protected store has taken it.
    static QFuture<bool> setLoginDetails(const QString& instanceId, const QString& token);
    static QFuture<bool> isLoggedIn();
    // What the hint says: false only when it says no record is stored or is missing (an install
    // older than the hint); a record still in the preferences store counts as stored.
    static bool hintsStoredRecord();
    // Removes the record from both stores without navigating (an account deleted on the backend
    // must not keep its credentials while the operator reads the confirmation).
    static QFuture<bool> removeLoginDetails();
    // Removes the record from both stores, then runs the installed logout navigation (which replaces
    // the whole screen stack with the sign-in page).
    static QFuture<void> logout();

    // The screens install how logging out navigates (the sign-in page lives above this layer).
    static void setLogoutNavigation(std::function<void()> navigate);

    // The JSON text of a record, keys in the order instanceId, tokenId.
    static QString encode(const LoginRecord& record);
    static std::optional<LoginRecord> decode(const QString& text);
};
