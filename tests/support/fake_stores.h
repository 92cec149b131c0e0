#pragma once
// In-memory stand-ins for the platform stores, installed for the life of a test.
#include "platform/future_utils.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"

#include <QHash>

class FakeSecretStore final : public SecretStore {
public:
    QHash<QString, QString> values;
    bool failWrites = false;
    bool failReads = false;
    int writes = 0;
    int reads = 0;

    QFuture<SecretReadResult> read(const QString& key) override
    {
        ++reads;
        SecretReadResult r;
        if (failReads) {
            r.error = QStringLiteral("unavailable");
            return cc::readyFuture(r);
        }
        r.ok = true;
        if (values.contains(key)) r.value = values.value(key);
        return cc::readyFuture(r);
    }
    QFuture<bool> write(const QString& key, const QString& value) override
    {
        ++writes;
        if (failWrites) return cc::readyFuture(false);
        values.insert(key, value);
        return cc::readyFuture(true);
    }
    QFuture<bool> remove(const QString& key) override
    {
        values.remove(key);
        return cc::readyFuture(true);
    }
    QString lastError() const override { return {}; }
};

// Installs fresh fake stores and removes them again when it goes out of scope.
struct ScopedFakeStores {
    FakeSecretStore secrets;
    MemoryPreferences prefs;
    ScopedFakeStores()
    {
        SecretStore::setInstance(&secrets);
        Preferences::setInstance(&prefs);
    }
    ~ScopedFakeStores()
    {
        SecretStore::setInstance(nullptr);
        Preferences::setInstance(nullptr);
    }
    // Stores a login record as a successful sign-in would.
    void signIn(const QString& instanceId = QStringLiteral("inst1"), const QString& token = QStringLiteral("tok1"));
};
