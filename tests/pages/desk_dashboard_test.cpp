// The desktop shell: the rail's stored state, the tabs built on first visit and kept, the
// tooltips of each rail state, and the footer's log-out.
#include "api/shared_service.h"
#include "pages/desktop_v2/desk_dashboard.h"
#include "pages/desktop_v2/desk_messages_split.h"
#include "pages/settings_page.h"
#include "pages/v2/contact_groups_page.h"
#include "pages/v2/message_report_page_list.h"
#include "pages/v2/messages_contacts_page.h"
#include "pages/v2/schedule_messages_list_screen_page.h"
#include "platform/app_config.h"
#include "platform/motion.h"
#include "support/await.h"
#include "support/fake_stores.h"
#include "support/recording_http_server.h"
#include "support/test_window.h"

#include <QTest>

namespace {

// Seeding and reading back go through the shell's own key, so the tests stay on the entry it uses
// even if the key's text changes.
const QString kKey = MorvikHomePage::kCollapsedKey;

// Counts what the shell writes; can refuse writes like a read-only store.
class CountingPreferences final : public Preferences {
public:
    // Tests seed and read through inner directly, so writes counts just what goes through the
    // Preferences interface.
    MemoryPreferences inner;
    int writes = 0;
    bool refuse = false;
    QVariant value(const QString& key) const override { return inner.value(key); }
    bool contains(const QString& key) const override { return inner.contains(key); }
    bool setValue(const QString& key, const QVariant& value) override
    {
        // Counted before refuse is looked at, so a refused write still shows up as an attempt.
        // With refuse set, the && stops before inner: nothing is stored and the caller gets false.
        ++writes;
        return !refuse && inner.setValue(key, value);
    }
    void remove(const QString& key) override { inner.remove(key); }
};

// Fixture for the shell tests. The shell is made by build() and not in SetUp, so a test can first
// seed the store, make it refuse, sign in or turn motion on.
class DeskShell : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // No backend: whatever a page asks for fails at once.
        AppConfig::setApiBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(RecordingHttpServer::closedPort())));
        // Must come before build(), because the shell has applied its stored state by the time
        // build() returns.
        Preferences::setInstance(&prefs);
    }
    void TearDown() override
    {
        // The shell goes first, while its store is still installed and its parent window still
        // exists. The instance pointer is then cleared before prefs, a member of this fixture, is
        // destroyed.
        shell.reset();
        Preferences::setInstance(nullptr);
        WindowTest::TearDown();
    }
    MorvikHomePage& build()
    {
        // The shell has both a Qt parent and this owner. Resetting the pointer takes it out of the
        // window's children, which avoids a second delete as long as it happens before the window
        // goes.
        shell = std::make_unique<MorvikHomePage>(&window);
        shell->resize(1100, 700);
        shell->show();
        return *shell;
    }
    void click(QAbstractButton* button)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    std::optional<bool> stored() const
    {
        // nullopt keeps "no entry" apart from a stored false, which a bare toBool() would merge.
        if (!prefs.inner.contains(kKey)) return std::nullopt;
        return prefs.inner.value(kKey).toBool();
    }

    ScopedFakeStores stores;  // the login record (its preferences are replaced below)
    CountingPreferences prefs;
    std::unique_ptr<MorvikHomePage> shell;
};

struct StoredCase {
    const char* name;
    QVariant stored;  // invalid: no entry
    bool collapsed;
};

class RailRestore : public DeskShell, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(RailRestore, AppliesABooleanAndIgnoresAnythingElse)
{
    const StoredCase c = GetParam();
    // An invalid value is not written at all, so the Absent case has no entry. Seeding through
    // inner also keeps writes at 0 for the check at the end.
    if (c.stored.isValid()) prefs.inner.setValue(kKey, c.stored);
    MorvikHomePage& s = build();
    EXPECT_EQ(s.isCollapsed(), c.collapsed);
    // Read without waiting, so a restored rail must already have its final width and label opacity
    // when build() returns.
    EXPECT_EQ(s.railWidth(), c.collapsed ? 76 : 240);
    EXPECT_EQ(s.labelOpacity(), c.collapsed ? 0.0 : 1.0);
    // The shell starts on Messages whatever was stored, and restoring writes nothing.
    EXPECT_EQ(s.selectedIndex(), 0);
    EXPECT_EQ(prefs.writes, 0);
}

// No entry means collapsed. The text "false" counts as a stored false. The List case proves the
// fallback: toBool() on a list gives false, which would expand the rail, yet collapsed is
// expected.
INSTANTIATE_TEST_SUITE_P(Shell, RailRestore,
                         ::testing::Values(StoredCase{"Absent", QVariant(), true},
                                           StoredCase{"StoredFalse", QVariant(false), false},
                                           StoredCase{"StoredTrue", QVariant(true), true},
                                           StoredCase{"TextFalse", QVariant(QStringLiteral("false")), false},
                                           StoredCase{"Garbage", QVariant(QStringLiteral("sideways")), true},
                                           StoredCase{"List", QVariant(QVariantList{false}), true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeskShell, SelectingTabsAndTheTwoTogglesStoreTheRailState)
{
    MorvikHomePage& s = build();
    // The rail starts collapsed with nothing stored, so both the expansion and the stored false
    // come from this click.
    click(s.navItem(1));  // Bulk expands
    EXPECT_EQ(s.selectedIndex(), 1);
    EXPECT_FALSE(s.isCollapsed());
    EXPECT_EQ(s.railWidth(), 240);
    EXPECT_EQ(stored(), false);

    click(s.navItem(0));  // Messages collapses
    EXPECT_TRUE(s.isCollapsed());
    EXPECT_EQ(stored(), true);

    click(s.brandButton());  // the brand mark on Messages expands, and it stays so
    EXPECT_FALSE(s.isCollapsed());
    EXPECT_EQ(s.selectedIndex(), 0);
    EXPECT_EQ(stored(), false);

    click(s.navItem(0));  // Messages again, although shown, collapses
    EXPECT_TRUE(s.isCollapsed());
    EXPECT_EQ(stored(), true);

    click(s.navItem(5));  // Settings expands; the chevron collapses once, then does nothing
    ASSERT_FALSE(s.isCollapsed());
    click(s.collapseButton());
    EXPECT_TRUE(s.isCollapsed());
    EXPECT_EQ(stored(), true);
    // Baseline taken after the chevron has collapsed the rail. Setting the same state again
    // directly must not write.
    const int writes = prefs.writes;
    s._setCollapsed(true);
    EXPECT_EQ(prefs.writes, writes);

    // A tab selection stores even when nothing changed.
    click(s.navItem(0));
    // The first click left Settings with the rail already collapsed, and this one changes neither
    // tab nor rail. Both still write, hence the baseline plus 2.
    click(s.navItem(0));
    EXPECT_EQ(prefs.writes, writes + 2);
}

TEST_F(DeskShell, AStoreThatRefusesTheValueLeavesTheRailAsChosen)
{
    prefs.refuse = true;
    MorvikHomePage& s = build();
    click(s.brandButton());
    EXPECT_FALSE(s.isCollapsed());
    EXPECT_EQ(s.railWidth(), 240);
    // The refused value never reached inner, so there is still no entry, although the rail has
    // expanded.
    EXPECT_EQ(stored(), std::nullopt);
    click(s.collapseButton());
    EXPECT_TRUE(s.isCollapsed());
    EXPECT_EQ(prefs.writes, 2);  // every change tries again
}

TEST_F(DeskShell, ATabsPageIsBuiltOnItsFirstVisitAndKept)
{
    MorvikHomePage& s = build();
    EXPECT_TRUE(qobject_cast<DeskMessagesSplit*>(s.page(0)));
    for (int i = 1; i < MorvikHomePage::kTabCount; ++i) EXPECT_EQ(s.page(i), nullptr) << i;
    // Searches the whole widget tree, so a page built early but not yet handed out by page() would
    // be found too.
    EXPECT_TRUE(s.findChildren<MessagesContactsPage*>().isEmpty());
    EXPECT_TRUE(s.findChildren<SettingsPage*>().isEmpty());

    click(s.navItem(1));
    auto* bulk = qobject_cast<MessagesContactsPage*>(s.page(1));
    ASSERT_TRUE(bulk);
    EXPECT_FALSE(bulk->isMobile());
    EXPECT_TRUE(bulk->isVisible());
    // A QPointer turns null if the page is destroyed, so the later comparison fails if Messages
    // was rebuilt.
    QPointer<QWidget> messages = s.page(0);
    EXPECT_FALSE(messages->isVisible());

    click(s.navItem(0));
    click(s.navItem(1));
    EXPECT_EQ(s.page(1), bulk);
    EXPECT_EQ(s.page(0), messages.data());
    EXPECT_EQ(s.findChildren<MessagesContactsPage*>().size(), 1);

    // Visited out of index order on purpose: visited() must list first visits in the order they
    // happened, 0, 1, 4, 2, and the returns to 0 and 1 add nothing.
    click(s.navItem(4));
    click(s.navItem(2));
    EXPECT_FALSE(qobject_cast<ScheduleMessagesListScreenPage*>(s.page(2))->isMobile());
    EXPECT_FALSE(qobject_cast<MessageReportPageList*>(s.page(4))->isMobile());
    EXPECT_EQ(s.page(3), nullptr);
    EXPECT_EQ(s.page(5), nullptr);
    EXPECT_EQ(s.visited(), (QList<int>{0, 1, 4, 2}));
    click(s.navItem(3));
    click(s.navItem(5));
    EXPECT_FALSE(qobject_cast<ContactGroupsPage*>(s.page(3))->isMobile());
    EXPECT_TRUE(qobject_cast<SettingsPage*>(s.page(5)));
}

TEST_F(DeskShell, TooltipsFollowTheRailState)
{
    MorvikHomePage& s = build();
    EXPECT_EQ(s.brandButton()->toolTip(), "Expand menu");
    EXPECT_EQ(s.logoutButton()->toolTip(), "Log out");
    // In tab index order, as navItem() takes them. While collapsed the labels have opacity 0, so
    // the tooltips carry the names; once expanded they are emptied.
    const QStringList labels{"Messages", "Bulk", "Schedule", "Broadcasts", "Activity", "Settings"};
    for (int i = 0; i < labels.size(); ++i) EXPECT_EQ(s.navItem(i)->toolTip(), labels[i]);

    click(s.brandButton());
    EXPECT_EQ(s.brandButton()->toolTip(), "Collapse menu");
    EXPECT_EQ(s.logoutButton()->toolTip(), "");
    for (int i = 0; i < labels.size(); ++i) EXPECT_EQ(s.navItem(i)->toolTip(), "");
}

TEST_F(DeskShell, TheRailAnimatesToItsWidthUnlessMotionIsReduced)
{
    // Set before the click that starts the animation. The other tests read 240 straight after a
    // click, which an animated rail would fail.
    Motion::setReduced(false);
    MorvikHomePage& s = build();
    click(s.navItem(1));
    EXPECT_LT(s.railWidth(), 240);  // not there at once
    EXPECT_TRUE(testutil::waitFor([&] { return s.railWidth() == 240 && s.labelOpacity() == 1.0; }, 2000));
    // The item follows the rail to the end of the animation: 239 wide in a rail of 240.
    EXPECT_EQ(s.navItem(1)->width(), s.railWidth() - 1);
}

TEST_F(DeskShell, LogOutSignsOutAtOnce)
{
    // Puts a login record in the store, without which the check that it is gone would prove
    // nothing.
    stores.signIn();
    int navigations = 0;
    // The callback holds a reference to a local counter, so it is replaced with an empty one
    // before the test returns.
    SharedService::setLogoutNavigation([&] { ++navigations; });
    MorvikHomePage& s = build();
    click(s.logoutButton());
    EXPECT_TRUE(testutil::waitFor([&] { return navigations == 1; }, 2000));
    EXPECT_FALSE(stores.secrets.values.contains(SharedService::kLoginKey));
    SharedService::setLogoutNavigation({});
}

} // namespace
