/*
 * Turns keyring jobs into futures and turns their outcomes into results and operator-readable
 * errors. Each operation makes a deferred result, passes runJob a callback that holds a copy of
 * it, and returns its future. The callback updates m_lastError before resolving, so a continuation
 * that asks for lastError() finds it already set. That field is shared by all operations on the
 * store, so with overlapping ones the last to finish decides it.
 */
#include "platform/secret_store.h"

#include "platform/future_utils.h"
#include "platform/network_module.h"

namespace {
SecretStore* g_override = nullptr;

// Works from the outcome alone, so the text cannot contain a key or a secret.
QString describe(SecretOutcome outcome)
{
    switch (outcome) {
    case SecretOutcome::NoBackend:
        return QStringLiteral("No secure credential storage (Secret Service) is available on this machine.");
    case SecretOutcome::Denied:
        return QStringLiteral("Access to the secure credential storage was denied.");
    case SecretOutcome::Locked:
        return QStringLiteral("The keyring that holds it stayed locked: its unlock was cancelled or refused.");
    default:
        return QStringLiteral("The secure credential storage could not be used.");
    }
}

// The keyring job through the network module (which carries the keyring library too); a module that
// cannot be loaded reads as a store that could not be used.
void runJob(SecretOp op, const QString& service, const QString& key, const QString& value,
            std::function<void(SecretOutcome, const QString&)> done)
{
    // Without a module, done runs before runJob returns, so the deferred may already be resolved
    // when the caller takes its future.
    if (NetworkModule* module = NetworkModule::instance()) module->secret(op, service, key, value, std::move(done));
    else done(SecretOutcome::Failed, {});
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
    // The callback keeps its own copy of d because the local one is gone once read returns.
    runJob(SecretOp::Read, m_service, key, {}, [this, d](SecretOutcome outcome, const QString& text) {
        SecretReadResult r;
        if (outcome == SecretOutcome::Done) {
            r.ok = true;
            r.value = text;
            m_lastError.clear();
        } else if (outcome == SecretOutcome::NotFound) {
            // The value stays unset, which lets callers tell an absent entry from a stored empty
            // text.
            r.ok = true;
            m_lastError.clear();
        } else {
            r.error = describe(outcome);
            m_lastError = r.error;
        }
        d.resolve(r);
    });
    return d.future();
}

QFuture<bool> KeychainSecretStore::write(const QString& key, const QString& value)
{
    cc::Deferred<bool> d;
    runJob(SecretOp::Write, m_service, key, value, [this, d](SecretOutcome outcome, const QString&) {
        // Unlike read and remove, a write treats NotFound as a failure, described by the general
        // message.
        const bool ok = outcome == SecretOutcome::Done;
        m_lastError = ok ? QString() : describe(outcome);
        d.resolve(ok);
    });
    return d.future();
}

QFuture<bool> KeychainSecretStore::remove(const QString& key)
{
    cc::Deferred<bool> d;
    runJob(SecretOp::Remove, m_service, key, {}, [this, d](SecretOutcome outcome, const QString&) {
        // Removing the same key twice therefore gives true both times, and the second call also
        // clears an earlier error.
        const bool ok = outcome == SecretOutcome::Done || outcome == SecretOutcome::NotFound;
        m_lastError = ok ? QString() : describe(outcome);
        d.resolve(ok);
    });
    return d.future();
}
