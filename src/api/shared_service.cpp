#include "api/shared_service.h"

#include "api/conversation_endpoints.h"

#include "platform/future_utils.h"
#include "platform/ordered_json.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <memory>
#include <utility>

namespace {
std::function<void()>& logoutNavigation()
{
    static std::function<void()> fn;
    return fn;
}

// The callers waiting for the read of the record on its way, which they share. A store or removal of
// the record starts a new group: a read asked after it must not be given what was read before it.
using ReadGroup = QList<cc::Deferred<LoginRead>>;
std::shared_ptr<ReadGroup>& openReadGroup()
{
    static std::shared_ptr<ReadGroup> group;
    return group;
}

// Written only when it changes.
void noteStored(bool stored)
{
    Preferences& prefs = Preferences::instance();
    if (prefs.contains(SharedService::kStoredHintKey) && prefs.boolValue(SharedService::kStoredHintKey, !stored) == stored)
        return;
    prefs.setValue(SharedService::kStoredHintKey, stored);
}
} // namespace

QString SharedService::encode(const LoginRecord& record)
{
    OrderedJson o = OrderedJson::object();
    o.insert(QStringLiteral("instanceId"), record.instanceId);
    o.insert(QStringLiteral("tokenId"), record.tokenId);
    return QString::fromUtf8(o.toJson());
}

std::optional<LoginRecord> SharedService::decode(const QString& text)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    if (!o.value(u"instanceId").isString() || !o.value(u"tokenId").isString()) return std::nullopt;
    return LoginRecord{o.value(u"instanceId").toString(), o.value(u"tokenId").toString()};
}

QFuture<std::optional<LoginRecord>> SharedService::loginDetails()
{
    return cc::mapFuture(readLogin(), [](LoginRead read) { return read.record; });
}

QFuture<LoginRead> SharedService::readLogin()
{
    cc::Deferred<LoginRead> mine;
    if (const std::shared_ptr<ReadGroup>& open = openReadGroup()) {
        open->append(mine);
        return mine.future();
    }
    auto group = std::make_shared<ReadGroup>(ReadGroup{mine});
    openReadGroup() = group;
    const auto answer = [group](const LoginRead& read) {
        if (openReadGroup() == group) openReadGroup().reset();
        for (const cc::Deferred<LoginRead>& d : std::exchange(*group, {})) d.resolve(read);
    };
    const auto read = [](const std::optional<QString>& text, const QString& unreadable) {
        const std::optional<LoginRecord> record = text ? decode(*text) : std::nullopt;
        if (record) return LoginRead{record, QString(), false};
        return LoginRead{std::nullopt, unreadable.isEmpty() ? kNoLoginText : unreadable, !unreadable.isEmpty()};
    };
    cc::onResult(SecretStore::instance().read(kLoginKey), [answer, read](SecretReadResult r) {
        if (r.ok && r.value) {
            // The protected store holds the record, so a plaintext copy left in the preferences
            // (by an older version, or a move whose removal was missed) has no reason to stay.
            Preferences& prefs = Preferences::instance();
            if (prefs.contains(kLoginKey)) prefs.remove(kLoginKey);
            answer(read(r.value, {}));
            return;
        }
        const auto legacy = Preferences::instance().stringValue(kLoginKey);
        if (!legacy || !r.ok) {
            // A protected store that could not be read may still hold a newer record: the old copy
            // is not written over it (nor removed), only used for this call.
            const QString unreadable =
                r.ok ? QString()
                     : QStringLiteral("Your saved login could not be read. %1 Nothing was sent; please try again.")
                           .arg(r.error.isEmpty() ? QStringLiteral("The secure credential storage did not answer.") : r.error);
            answer(read(legacy, unreadable));
            return;
        }
        // Move the old copy into the protected store; drop it from the preferences only once the
        // protected store confirmed, so a failed write loses no login.
        const QString text = *legacy;
        cc::onResult(SecretStore::instance().write(kLoginKey, text), [answer, text, read](bool stored) {
            if (stored) Preferences::instance().remove(kLoginKey);
            answer(read(text, {}));
        });
    });
    return mine.future();
}

QFuture<LoginRead> SharedService::readLoginForStart()
{
    return cc::mapFuture(readLogin(), [](LoginRead read) {
        // Start-up asks this; its answer mends a hint left by an older install or gone wrong.
        if (!read.unreadable) noteStored(read.record.has_value());
        return read;
    });
}

QFuture<bool> SharedService::setLoginDetails(const QString& instanceId, const QString& token)
{
    const LoginRecord record{instanceId, token};
    openReadGroup().reset();
    return cc::mapFuture(SecretStore::instance().write(kLoginKey, encode(record)), [record](bool stored) {
        // Avatar addresses answer at once from a cached pair; it follows the record stored now.
        if (stored) {
            ConversationEndpoints::holdIgCredentials(record);
            noteStored(true);
        }
        return stored;
    });
}

QFuture<bool> SharedService::isLoggedIn()
{
    return cc::mapFuture(readLoginForStart(), [](LoginRead read) { return read.record.has_value(); });
}

bool SharedService::hintsStoredRecord()
{
    const Preferences& prefs = Preferences::instance();
    return prefs.boolValue(kStoredHintKey, false) || prefs.contains(kLoginKey);
}

QFuture<bool> SharedService::removeLoginDetails()
{
    ConversationEndpoints::forgetIgCredentials();
    openReadGroup().reset();
    // Cleared first: should the removal fail, the next start shows the sign-in page, reads the
    // record after all and goes on to the gate.
    noteStored(false);
    Preferences::instance().remove(kLoginKey);
    return SecretStore::instance().remove(kLoginKey);
}

QFuture<void> SharedService::logout()
{
    cc::Deferred<void> d;
    cc::onResult(removeLoginDetails(), [d](bool) {
        if (logoutNavigation()) logoutNavigation()();
        d.resolve();
    });
    return d.future();
}

void SharedService::setLogoutNavigation(std::function<void()> navigate) { logoutNavigation() = std::move(navigate); }
