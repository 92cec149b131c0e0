// The login record and the interval setting: the protected store (the real Secret Service on the
// test's private bus), the one-time move out of the preferences store, and logout.
#include "api/shared_service.h"
#include "pages/v2/shared_service.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "support/await.h"
#include "support/fake_stores.h"

#include <gtest/gtest.h>

using testutil::await;

namespace {

// The system keychain with a fresh in-memory preferences store.
class LoginRecordTest : public ::testing::Test {
protected:
    // The keychain is real and outlasts a single test, so a record left by an earlier run is
    // removed first. The test stops here if that fails, since its first checks expect no record.
    void SetUp() override
    {
        Preferences::setInstance(&prefs);
        ASSERT_TRUE(await(SecretStore::instance().remove(SharedService::kLoginKey), 10000));
    }
    // The preferences pointer is reset while the member is still alive, because it would dangle
    // once the fixture is gone. The navigation function is cleared for the same reason: a test may
    // have set one that refers to its local variables.
    void TearDown() override
    {
        await(SecretStore::instance().remove(SharedService::kLoginKey), 10000);
        Preferences::setInstance(nullptr);
        SharedService::setLogoutNavigation({});
    }
    MemoryPreferences prefs;
};

TEST_F(LoginRecordTest, StoreReadReplaceAndLogout)
{
    EXPECT_FALSE(await(SharedService::isLoggedIn(), 10000));
    EXPECT_FALSE(await(SharedService::loginDetails(), 10000).has_value());

    ASSERT_TRUE(await(SharedService::setLoginDetails(QStringLiteral("inst-1"), QStringLiteral("tok+1")), 10000));
    EXPECT_EQ(await(SharedService::loginDetails(), 10000), (LoginRecord{QStringLiteral("inst-1"), QStringLiteral("tok+1")}));
    // A second store replaces the whole record, so the id and the token both change and no logout
    // is needed in between.
    ASSERT_TRUE(await(SharedService::setLoginDetails(QStringLiteral("inst-2"), QStringLiteral("tok-2")), 10000));
    EXPECT_EQ(await(SharedService::loginDetails(), 10000), (LoginRecord{QStringLiteral("inst-2"), QStringLiteral("tok-2")}));
    // The token never reaches the preferences store.
    EXPECT_FALSE(prefs.contains(SharedService::kLoginKey));

    SharedPreferenceService::saveIntervalTime(5);
    int navigated = 0;
    QFuture<bool> loggedInAtNavigation;
    // Starts a login check at the very moment of navigation and keeps only its future, which is
    // awaited after logout has finished. Its answer thus shows the state of the record when the
    // function was called.
    SharedService::setLogoutNavigation([&] {
        ++navigated;
        loggedInAtNavigation = SharedService::isLoggedIn();
    });
    await(SharedService::logout(), 10000);
    EXPECT_EQ(navigated, 1);
    // The record is already gone when the screen stack is replaced.
    EXPECT_FALSE(await(loggedInAtNavigation, 10000));
    EXPECT_FALSE(await(SharedService::isLoggedIn(), 10000));
    // Logout removes the login only. The interval is still 5 and has not gone back to the default
    // of 2.
    EXPECT_EQ(SharedPreferenceService::getIntervalTime(), 5);
}

// The preferences' hint that start-up reads instead of the keyring: it follows every store, removal
// and read of the record, and a read mends a hint gone wrong.
TEST_F(LoginRecordTest, TheStoredHintFollowsTheRecord)
{
    // Asks again on each call, so the checks below see the current value.
    const auto hint = [&] { return SharedService::hintsStoredRecord(); };
    EXPECT_FALSE(hint()) << "an install without the hint counts as nothing stored";
    EXPECT_FALSE(await(SharedService::isLoggedIn(), 10000));
    // A missing hint and a stored false both read as false, so only the presence of the key shows
    // that the read wrote something.
    EXPECT_TRUE(prefs.contains(SharedService::kStoredHintKey)) << "a read writes what it found";
    EXPECT_FALSE(hint());

    ASSERT_TRUE(await(SharedService::setLoginDetails(QStringLiteral("inst-1"), QStringLiteral("tok-1")), 10000));
    EXPECT_TRUE(hint());
    EXPECT_EQ(prefs.value(SharedService::kStoredHintKey).toString(), QStringLiteral("true")) << "a flag, nothing more";

    // Sets the hint against the record by hand. The read must go by the keychain, not by the hint,
    // and then correct it; the opposite mistake is tried after the removal.
    prefs.setValue(SharedService::kStoredHintKey, false);
    EXPECT_TRUE(await(SharedService::isLoggedIn(), 10000));
    EXPECT_TRUE(hint()) << "a read mends a hint that says nothing is stored";

    ASSERT_TRUE(await(SharedService::removeLoginDetails(), 10000));
    EXPECT_FALSE(hint());
    prefs.setValue(SharedService::kStoredHintKey, true);
    EXPECT_FALSE(await(SharedService::isLoggedIn(), 10000));
    EXPECT_FALSE(hint()) << "and one that says a record is stored";

    // A record still in the preferences store is a stored one, before any read.
    prefs.remove(SharedService::kStoredHintKey);
    prefs.setValue(SharedService::kLoginKey, QStringLiteral(R"({"instanceId":"old","tokenId":"t0"})"));
    EXPECT_TRUE(hint());
}

TEST_F(LoginRecordTest, RecordInPreferencesMovesToProtectedStore)
{
    prefs.setValue(SharedService::kLoginKey, QStringLiteral(R"({"instanceId":"old","tokenId":"t0"})"));
    // The first question about the login triggers the move. No separate step is called.
    EXPECT_TRUE(await(SharedService::isLoggedIn(), 10000));
    EXPECT_FALSE(prefs.contains(SharedService::kLoginKey));
    // Reads the protected store directly. An answer from SharedService alone would not show where
    // the record came from.
    const SecretReadResult stored = await(SecretStore::instance().read(SharedService::kLoginKey), 10000);
    ASSERT_TRUE(stored.value.has_value());
    EXPECT_EQ(SharedService::decode(*stored.value), (LoginRecord{QStringLiteral("old"), QStringLiteral("t0")}));
    EXPECT_EQ(await(SharedService::loginDetails(), 10000), (LoginRecord{QStringLiteral("old"), QStringLiteral("t0")}));
}

TEST(LoginRecordMove, FailedWriteKeepsThePreferencesCopy)
{
    ScopedFakeStores stores;
    // The old record can be read but not stored in its new place. It must still be given to the
    // caller, and the copy in the preferences must stay, since it is the only one.
    stores.secrets.failWrites = true;
    stores.prefs.setValue(SharedService::kLoginKey, QStringLiteral(R"({"instanceId":"old","tokenId":"t0"})"));
    EXPECT_EQ(await(SharedService::loginDetails()), (LoginRecord{QStringLiteral("old"), QStringLiteral("t0")}));
    EXPECT_TRUE(stores.prefs.contains(SharedService::kLoginKey));
    stores.secrets.failWrites = false;
    // With writes working again, the next read completes the move, so a failed attempt is made up
    // for without a new sign-in.
    EXPECT_TRUE(await(SharedService::isLoggedIn()));
    EXPECT_FALSE(stores.prefs.contains(SharedService::kLoginKey));
}

TEST(LoginRecordMove, AStalePreferencesCopyGoesOnceTheProtectedReadSucceeds)
{
    ScopedFakeStores stores;
    stores.signIn(QStringLiteral("inst1"), QStringLiteral("tok1"));
    const QString stale = QStringLiteral(R"({"instanceId":"old","tokenId":"t0"})");
    // Both stores now hold a record, and they differ, so the results below show which one was
    // used.
    stores.prefs.setValue(SharedService::kLoginKey, stale);

    // The protected store cannot be read: the copy stays, and nothing is written over the record.
    stores.secrets.failReads = true;
    await(SharedService::loginDetails());
    EXPECT_TRUE(stores.prefs.contains(SharedService::kLoginKey));

    // The protected record wins and the plaintext copy is gone, without logging out.
    stores.secrets.failReads = false;
    EXPECT_EQ(await(SharedService::loginDetails()), (LoginRecord{QStringLiteral("inst1"), QStringLiteral("tok1")}));
    EXPECT_FALSE(stores.prefs.contains(SharedService::kLoginKey));
    // Looks into the fake store itself, to show that the old copy did not replace the newer record
    // on its way out.
    EXPECT_EQ(SharedService::decode(stores.secrets.values.value(SharedService::kLoginKey)),
              (LoginRecord{QStringLiteral("inst1"), QStringLiteral("tok1")}));
}

TEST(LoginRecordRead, ReadsAskedTogetherShareOneQuestionToTheStore)
{
    ScopedFakeStores stores;
    stores.signIn(QStringLiteral("inst1"), QStringLiteral("tok1"));
    // The store answers later, so the three reads are asked before the first has its answer. Only
    // then is there a pending question for them to share.
    stores.secrets.answerLater = true;
    // The refused round comes first, so the second round also shows that a failure is not kept and
    // handed to later reads.
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "given");
        stores.secrets.failReads = refused;
        stores.secrets.reads = 0;
        QList<QFuture<LoginRead>> reads;
        for (int i = 0; i < 3; ++i) reads << SharedService::readLogin();
        for (const QFuture<LoginRead>& read : reads) {
            const LoginRead answer = await(read);
            EXPECT_EQ(answer.record.has_value(), !refused);
            // A refused read is marked unreadable, which keeps it apart from a store that answered
            // and holds no record.
            EXPECT_EQ(answer.unreadable, refused);
        }
        EXPECT_EQ(stores.secrets.reads, 1);
        // A read asked afterwards asks again.
        await(SharedService::readLogin());
        // Only reads that are waiting together share an answer. Once it has been given, the next
        // read goes to the store again, so the count rises from 1 to 2.
        EXPECT_EQ(stores.secrets.reads, 2);
    }

    // A read asked after a sign-in is not given what was read before it.
    stores.secrets.failReads = false;
    stores.secrets.reads = 0;
    // Asked before the sign-in but awaited after it. It must still give inst1, while the read
    // asked after the sign-in gives inst2. Two store reads in total show that the second did not
    // join the first.
    QFuture<LoginRead> before = SharedService::readLogin();
    EXPECT_TRUE(await(SharedService::setLoginDetails(QStringLiteral("inst2"), QStringLiteral("tok2"))));
    QFuture<LoginRead> after = SharedService::readLogin();
    EXPECT_EQ(await(before).record, (LoginRecord{QStringLiteral("inst1"), QStringLiteral("tok1")}));
    EXPECT_EQ(await(after).record, (LoginRecord{QStringLiteral("inst2"), QStringLiteral("tok2")}));
    EXPECT_EQ(stores.secrets.reads, 2);
}

TEST(LoginRecordEncoding, KeyOrderAndAwkwardTexts)
{
    const LoginRecord r{QStringLiteral("i\"d"), QStringLiteral("t\\ok\n")};
    // The encoded text is compared exactly: instanceId comes before tokenId, and the quote, the
    // backslash and the line break are each escaped. Decoding it must then give back the same
    // record.
    EXPECT_EQ(SharedService::encode(r), QStringLiteral(R"({"instanceId":"i\"d","tokenId":"t\\ok\n"})"));
    EXPECT_EQ(SharedService::decode(SharedService::encode(r)), r);
    // An empty text gives no record, rather than one with an empty id and token.
    EXPECT_FALSE(SharedService::decode(QString()).has_value());
}

TEST(IntervalSetting, DefaultAndStored)
{
    ScopedFakeStores stores;
    EXPECT_EQ(SharedPreferenceService::getIntervalTime(), 2);
    EXPECT_TRUE(SharedPreferenceService::saveIntervalTime(5));
    EXPECT_EQ(SharedPreferenceService::getIntervalTime(), 5);
    // A stored value that is not a number falls back to the default of 2, not to the 0 that a
    // failed number conversion in Qt yields.
    stores.prefs.setValue(SharedPreferenceService::kIntervalKey, QStringLiteral("abc"));
    EXPECT_EQ(SharedPreferenceService::getIntervalTime(), 2);
}

} // namespace
