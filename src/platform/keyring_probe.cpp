/*
 * Reduces the two result lists of one asynchronous SearchItems call to a yes or no. Without a
 * session bus, done runs before the function returns; otherwise it runs later from the event loop,
 * once a reply, an error or the timeout arrives.
 */
#include "platform/keyring_probe.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMap>

void probeLockedSecret(const QString& service, const QString& key, std::function<void(bool)> done)
{
    // QtDBus can marshal this map type only once it is registered; the static does that on the
    // first call.
    static const QMetaType attributesType = qDBusRegisterMetaType<QMap<QString, QString>>();
    Q_UNUSED(attributesType);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        done(false);
        return;
    }
    QDBusMessage search = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
                                                         QStringLiteral("/org/freedesktop/secrets"),
                                                         QStringLiteral("org.freedesktop.Secret.Service"),
                                                         QStringLiteral("SearchItems"));
    // The attributes the keyring library stores its entries under.
    const QMap<QString, QString> attributes{{QStringLiteral("user"), key}, {QStringLiteral("server"), service}};
    search << QVariant::fromValue(attributes);
    // Searching never prompts, so it answers at once; the bound is for a service that hangs.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(search, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [done = std::move(done)](QDBusPendingCallWatcher* w) {
        // The watcher was made without a parent, so it has to free itself here.
        w->deleteLater();
        const QDBusPendingReply<QList<QDBusObjectPath>, QList<QDBusObjectPath>> reply = *w;
        // SearchItems returns unlocked items first and locked ones second, so index 1 is the
        // locked list.
        done(!reply.isError() && !reply.argumentAt<1>().isEmpty());
    });
}
