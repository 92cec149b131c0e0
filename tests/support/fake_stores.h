#pragma once
// In-memory stand-ins for the platform stores, installed for the life of a test.
#include "platform/future_utils.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"

#include <QHash>
#include <QTimer>

class FakeSecretStore final : public SecretStore {
public:
    QHash<QString, QString> values;
    bool failWrites = false;
    bool failReads = false;
    // Reads answer from the event loop, as the keyring's do (a bus round trip, or an unlock prompt
    // the operator answers): callers that start together are all waiting at once.
    bool answerLater = false;
    int writes = 0;
    int reads = 0;

    QFuture<SecretReadResult> read(const QString& key) override
    {
        ++reads;
        SecretReadResult r;
        if (failReads) {
            r.error = QStringLiteral("unavailable");
        } else {
            r.ok = true;
            if (values.contains(key)) r.value = values.value(key);
        }
        if (!answerLater) return cc::readyFuture(r);
        cc::Deferred<SecretReadResult> later;
        QTimer::singleShot(0, [later, r] { later.resolve(r); });
        return later.future();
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
