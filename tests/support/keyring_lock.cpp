/*
 * Locks and unlocks the default collection with blocking calls on the session bus. Both entry
 * points first resolve the "default" alias to an object path and return false when there is none.
 * Unlocking then opens a session, ties the password to it in a WireSecret, passes that to
 * gnome-keyring's internal interface and closes the session. Failures are reported only as false.
 */
#include "support/keyring_lock.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>

namespace {

// A secret as the Secret Service carries it: (session, parameters, value, content type).
struct WireSecret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

// Writes the fields as one D-Bus structure with the signature (oayays). The order must match
// operator>> and what the service reads: swapping parameters and value would keep the signature,
// so no type check would notice.
QDBusArgument& operator<<(QDBusArgument& arg, const WireSecret& s)
{
    arg.beginStructure();
    arg << s.session << s.parameters << s.value << s.contentType;
    arg.endStructure();
    return arg;
}

// No secret is read back here, but qDBusRegisterMetaType() needs both operators.
const QDBusArgument& operator>>(const QDBusArgument& arg, WireSecret& s)
{
    arg.beginStructure();
    arg >> s.session >> s.parameters >> s.value >> s.contentType;
    arg.endStructure();
    return arg;
}

const QString kService = QStringLiteral("org.freedesktop.secrets");
const QString kRoot = QStringLiteral("/org/freedesktop/secrets");

// Waits at most ten seconds. A timeout or an absent service comes back as an error message, so
// callers check for ReplyMessage before reading arguments. It addresses the root object only.
QDBusMessage call(const QString& interface, const QString& method, const QVariantList& args)
{
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kRoot, interface, method);
    m.setArguments(args);
    return QDBusConnection::sessionBus().call(m, QDBus::Block, 10000);
}

QDBusObjectPath defaultCollection()
{
    const QDBusMessage r = call(QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"),
                                {QStringLiteral("default")});
    // A failed call gives an empty path, whereas the service answers "/" when the alias names no
    // collection. Callers therefore test for both.
    if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty()) return {};
    return qvariant_cast<QDBusObjectPath>(r.arguments().constFirst());
}

} // namespace

// Has to stand outside the namespaces and before the first QVariant::fromValue() of a WireSecret.
Q_DECLARE_METATYPE(WireSecret)

namespace testutil {

bool lockLoginKeyring()
{
    const QDBusObjectPath collection = defaultCollection();
    if (collection.path().isEmpty() || collection.path() == QStringLiteral("/")) return false;
    const QDBusMessage r = call(QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"),
                                {QVariant::fromValue(QList<QDBusObjectPath>{collection})});
    if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty()) return false;
    // The first argument lists what was locked without a prompt, so an empty list means the
    // collection was not locked.
    return !qdbus_cast<QList<QDBusObjectPath>>(r.arguments().constFirst()).isEmpty();
}

bool unlockLoginKeyring()
{
    // Must run before the password is put in a message, or QtDBus cannot marshal the type.
    // Repeating it on a later call does no harm.
    qDBusRegisterMetaType<WireSecret>();
    const QDBusObjectPath collection = defaultCollection();
    if (collection.path().isEmpty() || collection.path() == QStringLiteral("/")) return false;
    // A plain session carries the password unencrypted, which is all a private test bus needs.
    const QDBusMessage opened = call(QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("OpenSession"),
                                     {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    // The reply holds the algorithm's output and then the session path, which is why two arguments
    // are required and the second is used.
    if (opened.type() != QDBusMessage::ReplyMessage || opened.arguments().size() < 2) return false;
    const auto session = qvariant_cast<QDBusObjectPath>(opened.arguments().at(1));
    const WireSecret password{session, {}, qgetenv("CC_TEST_KEYRING_PASSWORD"), QStringLiteral("text/plain")};
    const QDBusMessage r = call(QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
                                QStringLiteral("UnlockWithMasterPassword"),
                                {QVariant::fromValue(collection), QVariant::fromValue(password)});
    // Close goes to the session's own path, so call() cannot send it. It is sent whether or not
    // the unlock worked, and its result does not affect the return value.
    QDBusMessage close = QDBusMessage::createMethodCall(kService, session.path(), QStringLiteral("org.freedesktop.Secret.Session"),
                                                        QStringLiteral("Close"));
    QDBusConnection::sessionBus().call(close, QDBus::Block, 10000);
    return r.type() == QDBusMessage::ReplyMessage;
}

} // namespace testutil
