#pragma once
// Protected storage for credentials (the login record). The console never falls back to storing a
// secret in the clear: without a Secret Service, reads and writes fail with a clear error.
#include <QFuture>
#include <QString>
#include <optional>

struct SecretReadResult {
    bool ok = false;                 // the store answered (an absent entry is still ok)
    std::optional<QString> value;    // the stored text, when there is one
    QString error;                   // why the store failed, for the operator; never holds the secret
};

class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual QFuture<SecretReadResult> read(const QString& key) = 0;
    virtual QFuture<bool> write(const QString& key, const QString& value) = 0;
    // Completes with true when the entry is gone afterwards (an absent entry counts as removed).
    virtual QFuture<bool> remove(const QString& key) = 0;
    // The last failure's description ("" when the last operation succeeded).
    virtual QString lastError() const = 0;

    // The process-wide store: the system keychain unless a test installed another.
    static SecretStore& instance();
    // Installs a store (not owned); nullptr restores the system keychain.
    static void setInstance(SecretStore* store);
};

// The system keychain through QtKeychain (libsecret / Secret Service on Linux).
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Morvik Console"));
    QFuture<SecretReadResult> read(const QString& key) override;
    QFuture<bool> write(const QString& key, const QString& value) override;
    QFuture<bool> remove(const QString& key) override;
    QString lastError() const override { return m_lastError; }

private:
    QString m_service;
    QString m_lastError;
};
