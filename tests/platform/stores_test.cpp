// The platform stores: the system keychain through the Secret Service (gnome-keyring on the test's
// private bus, also locked with its unlock cancelled), tolerant preference reads, the order-keeping JSON writer and URL encoding.
#include "platform/ordered_json.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "platform/url_encoding.h"
#include "support/await.h"
#include "support/keyring_lock.h"

#include <QJsonObject>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testutil::await;

TEST(KeychainSecretStore, StoresReadsReplacesAndRemoves)
{
    KeychainSecretStore store(QStringLiteral("Morvik Console Test"));
    // The process id keeps entries of test runs going on at the same time apart, since they all
    // share one service name.
    const QString key = QStringLiteral("entry-%1").arg(QCoreApplication::applicationPid());
    // Clears whatever an earlier run with the same id left behind. Removing a key that is not
    // there must succeed too, or a first run would fail here.
    EXPECT_TRUE(await(store.remove(key), 10000));

    SecretReadResult absent = await(store.read(key), 10000);
    // A missing entry is a successful read without a value, so callers tell it from a failure by
    // ok and not by the empty value.
    ASSERT_TRUE(absent.ok) << absent.error.toStdString();
    EXPECT_FALSE(absent.value.has_value());

    ASSERT_TRUE(await(store.write(key, QStringLiteral("first")), 10000)) << store.lastError().toStdString();
    // Writing to a key that exists replaces its value. The check mark also shows that text outside
    // ASCII survives the round trip.
    ASSERT_TRUE(await(store.write(key, QStringLiteral("second ✓")), 10000));
    SecretReadResult got = await(store.read(key), 10000);
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.value, QStringLiteral("second ✓"));

    EXPECT_TRUE(await(store.remove(key), 10000));
    EXPECT_FALSE(await(store.read(key), 10000).value.has_value());
}

// An entry the keyring holds while it stays locked (its unlock prompt cancelled) is a read that
// failed, never an entry that is not there; an entry that is not there stays one, locked or not.
TEST(KeychainSecretStore, AnEntryInAKeyringWhoseUnlockIsCancelledIsAFailedReadNotAMissingOne)
{
    KeychainSecretStore store(QStringLiteral("Morvik Console Test"));
    const QString key = QStringLiteral("locked-%1").arg(QCoreApplication::applicationPid());
    const QString absentKey = QStringLiteral("never-%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(await(store.write(key, QStringLiteral("kept")), 10000)) << store.lastError().toStdString();
    {
        // The lock is confined to this block, after the write that needs an open keyring and
        // before the final read and removal.
        testutil::ScopedLockedKeyring keyring;
        ASSERT_TRUE(keyring.locked());
        const SecretReadResult refused = await(store.read(key), 20000);
        EXPECT_FALSE(refused.ok);
        EXPECT_FALSE(refused.value.has_value());
        EXPECT_EQ(refused.error, QStringLiteral("The keyring that holds it stayed locked: its unlock was cancelled or refused."));
        EXPECT_EQ(store.lastError(), refused.error);

        // Same locked keyring, but a key that was never written: ok stays true here, so the
        // failure above comes from the held entry and not from the lock alone.
        const SecretReadResult absent = await(store.read(absentKey), 20000);
        EXPECT_TRUE(absent.ok) << absent.error.toStdString();
        EXPECT_FALSE(absent.value.has_value());
        // Asserted, because the read and the clean-up below depend on an open keyring.
        ASSERT_TRUE(keyring.unlock());
    }
    // Unlocked, the same entry reads as it was stored.
    const SecretReadResult got = await(store.read(key), 10000);
    EXPECT_TRUE(got.ok);
    EXPECT_EQ(got.value, QStringLiteral("kept"));
    EXPECT_TRUE(await(store.remove(key), 10000));
}

TEST(Preferences, TolerantReads)
{
    QTemporaryDir dir;
    SettingsPreferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
    struct Case {
        QVariant stored;
        bool boolExpected;  // read with default true
        std::optional<int> intExpected;
    };
    // The default is true, so the rows expecting false prove that the stored value was parsed,
    // while "banana" and the list fall back to the default. For integers, " 7 " is read despite
    // its spaces, but "7.5" gives no value rather than 7.
    const QList<Case> cases{
        {QVariant(false), false, std::nullopt},
        {QVariant(QStringLiteral("false")), false, std::nullopt},
        {QVariant(QStringLiteral("TRUE")), true, std::nullopt},
        {QVariant(QStringLiteral("banana")), true, std::nullopt},
        {QVariant(5), true, 5},
        {QVariant(QStringLiteral(" 7 ")), true, 7},
        {QVariant(QStringLiteral("7.5")), true, std::nullopt},
        {QVariant(QStringList{QStringLiteral("a")}), true, std::nullopt},
    };
    for (const Case& c : cases) {
        // Every case overwrites the same key, so each read must see the latest value and not that
        // of the row before.
        prefs.setValue(QStringLiteral("k"), c.stored);
        // Read back through a fresh QSettings so what QSettings writes to disk is what is read.
        SettingsPreferences reread(dir.filePath(QStringLiteral("prefs.ini")));
        EXPECT_EQ(reread.boolValue(QStringLiteral("k"), true), c.boolExpected) << c.stored.toString().toStdString();
        EXPECT_EQ(reread.intValue(QStringLiteral("k")), c.intExpected) << c.stored.toString().toStdString();
    }
    EXPECT_FALSE(prefs.intValue(QStringLiteral("absent")).has_value());
    EXPECT_TRUE(prefs.boolValue(QStringLiteral("absent"), true));
}

TEST(OrderedJson, KeepsOrderAndEscapes)
{
    OrderedJson inner = OrderedJson::object();
    inner.insert(QStringLiteral("b"), 1).insert(QStringLiteral("a"), 2.5);
    OrderedJson o = OrderedJson::object();
    o.insert(QStringLiteral("z"), QStringLiteral("q\"uo\\te\n\x01"))
        .insert(QStringLiteral("y"), inner)
        .insert(QStringLiteral("x"), QStringList{QStringLiteral("1"), QStringLiteral(" 2")})
        .insert(QStringLiteral("w"), OrderedJson())
        .insert(QStringLiteral("v"), false);
    // Inserting a key that exists keeps its first position: z still leads the output below, with
    // the new value.
    o.insert(QStringLiteral("z"), QStringLiteral("replaced in place"));
    EXPECT_EQ(o.toJson(), R"({"z":"replaced in place","y":{"b":1,"a":2.5},"x":["1"," 2"],"w":null,"v":false})");

    OrderedJson s = OrderedJson::object();
    // Escapes are checked by a round trip through Qt's parser, which ties the test to valid JSON
    // and not to one spelling of the control character.
    s.insert(QStringLiteral("t"), QStringLiteral("q\"\\\n\x01 مرحبا"));
    const QJsonDocument back = QJsonDocument::fromJson(s.toJson());
    EXPECT_EQ(back.object().value(u"t").toString(), QStringLiteral("q\"\\\n\x01 مرحبا"));
    // JSON has no infinity, so the writer gives null to keep the document parseable.
    EXPECT_EQ(OrderedJson(std::numeric_limits<double>::infinity()).toJson(), "null");
}

TEST(UrlEncoding, SegmentsAndQueries)
{
    // The slash must become %2F, or one value would split into two path segments; the space
    // becomes %20, not a plus.
    EXPECT_EQ(UrlEncoding::pathSegment(QStringLiteral("+97150 1/2")), QByteArray("%2B97150%201%2F2"));
    EXPECT_EQ(UrlEncoding::pathSegment(QStringLiteral("ig_123-abc.x~")), QByteArray("ig_123-abc.x~"));
    // Empty and dot segments have no usable encoding, since URL resolution drops or climbs on
    // dots, so the result is no value and the caller has to handle it.
    EXPECT_FALSE(UrlEncoding::pathSegment(QString()).has_value());
    EXPECT_FALSE(UrlEncoding::pathSegment(QStringLiteral(".")).has_value());
    EXPECT_FALSE(UrlEncoding::pathSegment(QStringLiteral("..")).has_value());
    // An unescaped & or = inside the value would read as a separator, and a bare plus is often
    // decoded as a space. The Arabic letter is encoded as its two UTF-8 bytes, D8 B9.
    EXPECT_EQ(UrlEncoding::query({{QStringLiteral("token"), QStringLiteral("a+b&c=d")}, {QStringLiteral("q"), QStringLiteral("ع")}}),
              QByteArray("token=a%2Bb%26c%3Dd&q=%D8%B9"));
    // The path passed in is already encoded: its %2B must stay as it is and not turn into %252B.
    // It is appended below /base, while the query values are still raw and get encoded here.
    const QUrl u = UrlEncoding::build(QUrl(QStringLiteral("https://host.example/base")), "api/x%2By",
                                      {{QStringLiteral("t"), QStringLiteral("1+1")}});
    EXPECT_EQ(u.toEncoded(), QByteArray("https://host.example/base/api/x%2By?t=1%2B1"));
}
