#include "platform/secret_store.h"

#include "platform/future_utils.h"

#include <qt6keychain/keychain.h>

namespace {
SecretStore* g_override = nullptr;

QString describe(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return QStringLiteral("No secure credential storage (Secret Service) is available on this machine.");
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return QStringLiteral("Access to the secure credential storage was denied.");
    default:
        return QStringLiteral("The secure credential storage could not be used.");
    }
}
} // namespace

SecretStore& SecretStore::instance()
{
    if (g_override) return *g_override;
    static KeychainSecretStore system;
    return system;
}

void SecretStore::setInstance(SecretStore* store) { g_override = store; }

KeychainSecretStore::KeychainSecretStore(QString service) : m_service(std::move(service)) {}

QFuture<SecretReadResult> KeychainSecretStore::read(const QString& key)
{
    cc::Deferred<SecretReadResult> d;
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, [this, d](QKeychain::Job* j) {
        auto* rj = static_cast<QKeychain::ReadPasswordJob*>(j);
        SecretReadResult r;
        if (rj->error() == QKeychain::NoError) {
            r.ok = true;
            r.value = rj->textData();
            m_lastError.clear();
        } else if (rj->error() == QKeychain::EntryNotFound) {
            r.ok = true;
            m_lastError.clear();
        } else {
            r.error = describe(rj->error());
            m_lastError = r.error;
        }
        d.resolve(r);
    });
    job->start();
    return d.future();
}

QFuture<bool> KeychainSecretStore::write(const QString& key, const QString& value)
{
    cc::Deferred<bool> d;
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(value);
    QObject::connect(job, &QKeychain::Job::finished, [this, d](QKeychain::Job* j) {
        const bool ok = j->error() == QKeychain::NoError;
        m_lastError = ok ? QString() : describe(j->error());
        d.resolve(ok);
    });
    job->start();
    return d.future();
}

QFuture<bool> KeychainSecretStore::remove(const QString& key)
{
    cc::Deferred<bool> d;
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, [this, d](QKeychain::Job* j) {
        const bool ok = j->error() == QKeychain::NoError || j->error() == QKeychain::EntryNotFound;
        m_lastError = ok ? QString() : describe(j->error());
        d.resolve(ok);
    });
    job->start();
    return d.future();
}
