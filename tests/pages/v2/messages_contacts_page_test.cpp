// The bulk chooser against the recording server: the two lists as loaded (what is listed, the
// order), the search, select-all on a filtered list, the tab change clearing the search, what the
// compose control hands over, and the failed and unreadable loads.
#include "pages/v2/messages_contacts_page.h"

#include "platform/navigator.h"
#include "platform/overlay_host.h"
#include "support/await.h"
#include "support/fake_stores.h"
#include "support/qt_printers.h"
#include "support/recording_http_server.h"
#include "support/screenshots.h"
#include "support/test_window.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_check_list.h"
#include "widgets/cc_checkable_list_tile.h"
#include "widgets/cc_empty_state.h"
#include "widgets/cc_search_field.h"
#include "widgets/cc_segmented_control.h"
#include "widgets/styled_label.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using testutil::waitFor;
using Tab = MessagesContactsPage::Tab;
using View = MessagesContactsPage::View;

namespace {

// Wraps rows in the envelope the contacts endpoint answers with. The total counts opening braces,
// so it is right only while the rows are flat objects: a nested object or a brace inside a name
// would raise it. Empty input gives a total of 0.
QByteArray contactsPage(const QByteArray& rows)
{
    const int count = rows.isEmpty() ? 0 : int(rows.count("{"));
    return "{\"data\":[" + rows + "],\"total\":" + QByteArray::number(count) + "}";
}

// Twelve rows, of which eight are listed. The blank name, the number "0" and the row without a
// username drop out, and the two identical Twin rows fold into one. "Alice" and "alice" differ in
// case and number and both stay. The spaces in "+971 050 333" let a search for "050" hit one
// contact alone.
const QByteArray kContacts = R"({"name":"bob","username":"971500111"},{"name":"Alice","username":"971500222"},)"
                             R"({"name":"alice","username":"+971 050 333"},{"name":"Zed","username":"4"},)"
                             R"({"name":"adam","username":"5"},{"name":"Joanne","username":"6"},)"
                             R"({"name":"ANNA","username":"7"},{"name":"  ","username":"8"},)"
                             R"({"name":"NoNumber","username":"0"},{"name":"Missing"},)"
                             R"({"name":"Twin","username":"9"},{"name":"Twin","username":"9"})";
// Four rows covering the shapes an entry may take: an id held in an object, a name that is not a
// string beside an id that cannot be read, no name at all, and a plain string id. Sorted by title
// they read Annex, Team and two rows titled "Unknown Group".
const QByteArray kGroups = R"({"groupDetails":[{"name":"Team","id":{"_serialized":"x1"}},{"name":5,"id":"bad"},)"
                           R"({"id":"noname@g.us"},{"name":"Annex","id":"a2@g.us"}]})";

// Holds the two replies as plain members, so a test can change one before the page opens or
// between two loads.
struct Backend {
    RecordingHttpServer server;
    CannedResponse contacts = CannedResponse::json(200, contactsPage(kContacts));
    CannedResponse groups = CannedResponse::json(200, kGroups);

    Backend()
    {
        // The handler captures this and reads the reply members when a request arrives, so a later
        // assignment takes effect on the next request. It also ties the handler to this object's
        // address: a Backend must stay where it was built.
        server.setHandler([this](const RecordedRequest& r) {
            if (r.path.endsWith("/all-contacts")) return contacts;
            if (r.path.endsWith("/groups")) return groups;
            return CannedResponse::json(404, "{}");
        });
        // Runs while the fixture is constructed, before SetUp and so before a test can create a
        // page that sends requests.
        server.useAsApiBase();
    }
};

class MessagesContactsPageTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // A phone-sized window; with the zero margins below, the navigator and its page get the
        // full 420 by 760.
        window.resize(420, 760);
        stores.signIn(QStringLiteral("inst-1"), QStringLiteral("tok-1"));
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator(&window);
        layout->addWidget(nav);
    }
    void TearDown() override
    {
        // The overlay host is looked up through the window, so the bar has to go before the base
        // class tears down.
        OverlayHost::of(&window)->hideCurrentSnackBar();
        WindowTest::TearDown();
    }
    // Creates the page, shows it and waits until both lists have ended loading, whether well or
    // badly. The loads counter is not reset here, so a test that opens a second page must zero it
    // first.
    MessagesContactsPage& open()
    {
        page = new MessagesContactsPage(false);
        // Connected before the push, so neither of the two signals can be missed. The page is the
        // context object, which ends the connection when the page is destroyed.
        QObject::connect(page, &MessagesContactsPage::loadEnded, page, [this] { ++loads; });
        nav->push(page, QStringLiteral("Home"));
        EXPECT_TRUE(waitFor([&] { return loads >= 2; }));
        return *page;
    }
    // Reads the titles from the tab's model rather than from the screen, so it works for the tab
    // that is not shown too. Items of another kind than Row are skipped.
    QStringList shownTitles(Tab tab)
    {
        QStringList out;
        CCCheckListModel* model = page->listView(tab)->checkModel();
        for (int i = 0; i < model->rowCount(); ++i)
            if (model->kindAt(i) == CCCheckListModel::ItemKind::Row) out << model->rowAt(i).title;
        return out;
    }
    // An empty string stands for no bar, so a comparison with the expected words fails cleanly
    // instead of dereferencing null.
    QString snackText()
    {
        auto* bar = OverlayHost::of(&window)->currentSnackBar();
        return bar ? bar->text() : QString();
    }

    ScopedFakeStores stores;
    Backend backend;
    Navigator* nav = nullptr;
    // A QPointer goes null when the page is deleted, which lets a test delete the page and open
    // another.
    QPointer<MessagesContactsPage> page;
    // Counts ended loads, two for one opening of the page: a Retry of both lists brings it to
    // four.
    int loads = 0;
};

} // namespace

TEST_F(MessagesContactsPageTest, ListsOnlyNamedContactsWithNumbersInCodeUnitOrder)
{
    open();
    // Code unit order puts capitals before small letters, so "Zed" comes before "adam". "ANNA"
    // precedes "Alice" because N (78) is less than l (108). The indexes the other tests toggle
    // come from this order: 1 is Alice, 4 is Zed, 7 is bob.
    EXPECT_EQ(shownTitles(Tab::ContactsTab), (QStringList{"ANNA", "Alice", "Joanne", "Twin", "Zed", "adam", "alice", "bob"}));
    // The segment counts what is listed; the twin rows are one contact.
    const auto& segments = page->segments()->options().segments;
    EXPECT_EQ(segments[0].count, 8);
    // The group whose id cannot be read is counted, because it is listed even though it cannot be
    // ticked.
    EXPECT_EQ(segments[1].count, 4);
    EXPECT_EQ(shownTitles(Tab::GroupsTab), (QStringList{"Annex", "Team", "Unknown Group", "Unknown Group"}));
    EXPECT_EQ(page->view(Tab::ContactsTab), View::List);
    // Contact rows carry their avatar tint and their number.
    CCCheckListModel* model = page->listView(Tab::ContactsTab)->checkModel();
    // Goes from item 1 to its key and back, so the lookup by key is checked along with the row's
    // content.
    const int alice = model->itemOfKey(model->rowAt(1).key);
    EXPECT_EQ(model->rowAt(alice).subtitle, "971500222");
    EXPECT_EQ(model->rowAt(alice).tone, BulkRecipients::avatarColor("Alice"));
}

TEST_F(MessagesContactsPageTest, SearchMatchesNamesAnyCaseAndNumbersAsTyped)
{
    open();
    // "ann" matches inside "Joanne" as well as at the start of "ANNA". The trailing space in "ann
    // " is kept, and since no name contains it nothing matches. The empty query comes last,
    // showing that both lists return whole after the narrower ones.
    struct Case {
        QString q;
        QStringList contacts;
        QStringList groups;
    } cases[] = {
        {"ann", {"ANNA", "Joanne"}, {"Annex"}},
        {"050", {"alice"}, {}},
        {"ann ", {}, {}},
        {"whatsapp", {}, {}},  // the groups' second line is not searched
        {"", {"ANNA", "Alice", "Joanne", "Twin", "Zed", "adam", "alice", "bob"}, {"Annex", "Team", "Unknown Group", "Unknown Group"}},
    };
    for (const Case& c : cases) {
        // One query filters both lists at once, so both can be checked without a tab change, which
        // would clear it.
        page->setSearchText(c.q);
        EXPECT_EQ(shownTitles(Tab::ContactsTab), c.contacts) << c.q.toStdString();
        EXPECT_EQ(shownTitles(Tab::GroupsTab), c.groups) << c.q.toStdString();
    }
    page->setSearchText("zzz");
    EXPECT_EQ(page->view(Tab::ContactsTab), View::Empty);
    EXPECT_EQ(page->emptyState(Tab::ContactsTab)->options().title, "No results");
    // The button is looked up inside the empty state, so the test also fails if a search without
    // results offers no way out.
    auto* clear = page->emptyState(Tab::ContactsTab)->findChild<CCPrimaryButton*>("clearSearchButton");
    ASSERT_TRUE(clear);
    clear->click();
    EXPECT_TRUE(page->searchField()->controller()->text().isEmpty());
    EXPECT_EQ(page->view(Tab::ContactsTab), View::List);

    // Changing tabs clears the search.
    page->setSearchText("ann");
    page->showTab(Tab::GroupsTab);
    EXPECT_TRUE(page->searchField()->controller()->text().isEmpty());
    EXPECT_EQ(page->searchField()->options().hint, "Search groups");
    // The count shows that the filter itself was dropped and not just the field's text: with "ann"
    // still applied, Annex alone would be shown.
    EXPECT_EQ(page->shownCount(Tab::GroupsTab), 4);
}

TEST_F(MessagesContactsPageTest, SelectAllActsOnWhatIsShown)
{
    open();
    // Ticked before the search, so that one tick lies outside the rows select-all may touch.
    page->_toggleContactSelection(7);  // bob, hidden by the search below
    page->setSearchText("ann");
    ASSERT_EQ(shownTitles(Tab::ContactsTab), (QStringList{"ANNA", "Joanne"}));
    page->_selectAllForTab();
    // Three contacts are ticked by now, but the row counts ticks among the shown rows: bob is
    // hidden, which leaves 2 of 2.
    EXPECT_EQ(page->selectAllRow()->options().selectedCount, 2);
    EXPECT_EQ(page->selectAllRow()->options().total, 2);
    EXPECT_TRUE(CCSelectAllRow::ticked(2, 2));
    // With every shown row ticked, the same call clears them instead.
    page->_selectAllForTab();
    EXPECT_EQ(page->selectAllRow()->options().selectedCount, 0);
    page->setSearchText("");
    // The model's selected keys include rows hidden by a search, so this is where a tick lost or
    // added behind the filter would show.
    EXPECT_EQ(page->listView(Tab::ContactsTab)->checkModel()->selectedKeys().size(), 1);  // bob kept his tick

    // On Groups the unreadable row is listed but never ticked (the row without a name is readable).
    page->showTab(Tab::GroupsTab);
    page->_selectAllForTab();
    // Four groups are listed and three can be ticked. The total leaves out the unreadable row as
    // well; otherwise the count would stop at 3 of 4 and the next call could not take the list as
    // fully ticked.
    EXPECT_EQ(page->selectAllRow()->options().selectedCount, 3);
    EXPECT_EQ(page->selectAllRow()->options().total, 3);
    // Index 2 is the first of the two "Unknown Group" rows. Toggling it directly must change
    // nothing, just as select-all passes it over.
    page->_toggleGroupSelection(2);  // the unreadable one
    EXPECT_EQ(page->selectAllRow()->options().selectedCount, 3);
    page->_selectAllForTab();
    EXPECT_EQ(page->selectAllRow()->options().selectedCount, 0);
}

TEST_F(MessagesContactsPageTest, AListCutAtTheClientsCapSaysSo)
{
    // Every page asked gives the same hundred rows and a total of 50,077: the client stops at
    // 2,000 rows, of which a hundred are distinct contacts.
    QByteArray rows;
    // Builds C000 to C099 with the numbers "000" to "099", padded to three digits. "000" still
    // counts as a number, unlike the lone "0" in kContacts, which is why a hundred contacts are
    // expected.
    for (int i = 0; i < 100; ++i)
        rows += (i ? "," : "") + QStringLiteral(R"({"name":"C%1","username":"%1"})").arg(i, 3, 10, QChar('0')).toUtf8();
    const CannedResponse ordinary = backend.contacts;
    // Written out instead of using contactsPage, which would give the number of rows, 100, as the
    // total.
    backend.contacts = CannedResponse::json(200, "{\"data\":[" + rows + "],\"total\":50077}");
    open();
    EXPECT_EQ(page->segments()->options().segments[0].count, 100);
    // Waits, since the note may become visible a little after the second load has ended.
    ASSERT_TRUE(waitFor([&] { return page->capNote()->isVisible(); }));
    EXPECT_EQ(page->capNote()->text(),
              "Only the first 2,000 of 50,077 contacts are loaded; search and Select All cover these alone.");
    page->showTab(Tab::GroupsTab);
    EXPECT_FALSE(page->capNote()->isVisible());
    page->showTab(Tab::ContactsTab);
    EXPECT_TRUE(page->capNote()->isVisible());

    // A list the server gave whole says nothing of a cap.
    backend.contacts = ordinary;
    delete page;
    // Without this the count left by the first page would already satisfy open(), which would
    // return before the new page had loaded.
    loads = 0;
    open();
    EXPECT_EQ(page->segments()->options().segments[0].count, 8);
    EXPECT_FALSE(page->capNote()->isVisible());
}

TEST_F(MessagesContactsPageTest, TheComposeControlHandsOverTheShownTabsTicks)
{
    open();
    EXPECT_TRUE(page->fab()->isVisible());
    EXPECT_FALSE(page->composeBar()->isVisible());
    // Nothing ticked: typed numbers on Contacts, no group on Groups.
    EXPECT_EQ(page->handOver(), SendMessageScreen::Recipients{});
    page->showTab(Tab::GroupsTab);
    // The group flag is set even with nothing ticked, so the send screen can tell an empty choice
    // on Groups from one on Contacts.
    EXPECT_EQ(page->handOver(), (SendMessageScreen::Recipients{std::nullopt, std::nullopt, true}));

    page->_toggleGroupSelection(1);  // Team
    page->showTab(Tab::ContactsTab);
    // Ticked in reverse of the list order, bob before Alice, so that the order checked below
    // cannot come from the ticking.
    page->_toggleContactSelection(7);  // bob
    page->_toggleContactSelection(1);  // Alice
    EXPECT_FALSE(page->fab()->isVisible());
    EXPECT_TRUE(page->composeBar()->isVisible());
    // The bar sums up both tabs, while handOver gives just the shown tab's ticks: hence one group
    // here and no groups in the hand-over from Contacts.
    EXPECT_EQ(CCComposeBar::summary(page->composeBar()->options().contactCount, page->composeBar()->options().groupCount),
              "2 contacts · 1 group");

    const SendMessageScreen::Recipients contacts = page->handOver();
    ASSERT_TRUE(contacts.contacts);
    EXPECT_FALSE(contacts.groups);
    EXPECT_FALSE(contacts.isGroupTab);
    // In list order, not in the order ticked.
    EXPECT_EQ(*contacts.contacts, (QList<SendMessageScreen::Entry>{{{"name", "Alice"}, {"phoneNumber", "971500222"}},
                                                                  {{"name", "bob"}, {"phoneNumber", "971500111"}}}));
    page->showTab(Tab::GroupsTab);
    const SendMessageScreen::Recipients groups = page->handOver();
    EXPECT_FALSE(groups.contacts);
    // The id "x1" is the string taken out of the id object in the reply, not the object itself.
    EXPECT_EQ(*groups.groups, (QList<SendMessageScreen::Entry>{{{"name", "Team"}, {"id", "x1"}}}));

    // The bar pushes the send screen with what it hands over; the ticks stay when it closes.
    page->composeBar()->click();
    auto* send = qobject_cast<SendMessageScreen*>(nav->currentPage());
    ASSERT_TRUE(send);
    EXPECT_EQ(send->recipients(), groups);
    nav->pop();
    EXPECT_EQ(page->handOver(), groups);
}

TEST_F(MessagesContactsPageTest, FailedLoadsSayWhyAndOfferARetry)
{
    backend.contacts = CannedResponse::json(500, R"({"message":"down"})");
    backend.groups = CannedResponse::json(403, R"({"message":"no"})");
    // Returns normally, because a failed load also emits loadEnded.
    open();
    // Neither tab reads as an account without contacts or groups: each shows its failure, the
    // segments no count, and no "0 of 0" row.
    for (const auto& [tab, title] : {std::pair{Tab::ContactsTab, "Couldn’t load contacts"},
                                     std::pair{Tab::GroupsTab, "Couldn’t load groups"}}) {
        page->showTab(tab);
        EXPECT_EQ(page->view(tab), View::Failed);
        EXPECT_TRUE(page->failureView(tab)->isVisible());
        EXPECT_EQ(page->failureView(tab)->options().title, QString::fromUtf8(title));
        EXPECT_FALSE(page->emptyState(tab)->isVisible());
        EXPECT_FALSE(page->selectAllRow()->isVisible());
    }
    // The count is an optional without a value, which is different from a count of 0.
    EXPECT_FALSE(page->segments()->options().segments.at(0).count);
    EXPECT_FALSE(page->segments()->options().segments.at(1).count);
    // One bar names both; its Retry loads both again.
    EXPECT_EQ(snackText(), MessagesContactsPage::kBothFailed);
    // The good replies must be in place before Retry is pressed, as the handler picks the reply
    // when the request arrives.
    backend.contacts = CannedResponse::json(200, contactsPage(kContacts));
    backend.groups = CannedResponse::json(200, kGroups);
    auto* bar = OverlayHost::of(&window)->currentSnackBar();
    ASSERT_TRUE(bar && bar->actionButton());
    bar->actionButton()->click();
    // Two ends from open() and two from the Retry make four.
    ASSERT_TRUE(waitFor([&] { return loads >= 4; }));
    EXPECT_EQ(page->shownCount(Tab::GroupsTab), 4);
    EXPECT_EQ(page->shownCount(Tab::ContactsTab), 8);
    EXPECT_EQ(page->segments()->options().segments.at(0).count, 8);
    EXPECT_TRUE(page->selectAllRow()->isVisible());

}

TEST_F(MessagesContactsPageTest, TheFailureViewsTryAgainLoadsOnlyWhatFailed)
{
    backend.groups = CannedResponse::json(500, "{}");
    open();
    EXPECT_EQ(page->view(Tab::ContactsTab), View::List);
    EXPECT_EQ(page->view(Tab::GroupsTab), View::Failed);
    // The bar fades; the view stays and still offers the load.
    OverlayHost::of(&window)->hideCurrentSnackBar();
    backend.groups = CannedResponse::json(200, kGroups);
    // Taken after the first loads and before the press, so that the difference is what the press
    // alone sent.
    const int requests = int(backend.server.requests.size());
    page->showTab(Tab::GroupsTab);
    auto* retry = qobject_cast<QAbstractButton*>(page->failureView(Tab::GroupsTab)->action());
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->objectName(), "retryButton");
    retry->click();
    ASSERT_TRUE(waitFor([&] { return page->view(Tab::GroupsTab) == View::List; }));
    EXPECT_EQ(page->shownCount(Tab::GroupsTab), 4);
    // Exactly one more request, for the groups: the contacts that loaded well are not asked for
    // again.
    ASSERT_EQ(int(backend.server.requests.size()), requests + 1);
    EXPECT_TRUE(backend.server.requests.last().path.endsWith("/groups"));
}

TEST_F(MessagesContactsPageTest, WhileLoadingNoCountsAndNoSelectAllRow)
{
    // The lists answer only after the test is over: the page stays loading.
    backend.contacts.delayMs = 600000;
    backend.groups.delayMs = 600000;
    // Does not use open(), which would wait for two ended loads that do not come during this test.
    page = new MessagesContactsPage(false);
    nav->push(page, QStringLiteral("Home"));
    // Both requests have arrived and neither is answered, so the checks below see a page in the
    // middle of loading and not one that has yet to start.
    ASSERT_TRUE(backend.server.waitForRequests(2));
    EXPECT_EQ(page->view(Tab::ContactsTab), View::Loading);
    EXPECT_FALSE(page->segments()->options().segments.at(0).count);
    EXPECT_FALSE(page->segments()->options().segments.at(1).count);
    EXPECT_FALSE(page->selectAllRow()->isVisible());
}

TEST_F(MessagesContactsPageTest, UnreadableGroupRowsLeaveTheTabEmptyWithoutSamples)
{
    // Neither row can be read, so the tab counts as failed rather than empty. In kGroups, where
    // other rows can be read, the unreadable one is listed among them.
    backend.groups = CannedResponse::json(200, R"({"groupDetails":[{"name":"Team","id":"1"},"not a row"]})");
    open();
    EXPECT_TRUE(page->groups().isEmpty());
    EXPECT_EQ(page->view(Tab::GroupsTab), View::Failed);
    EXPECT_TRUE(snackText().startsWith(MessagesContactsPage::kGroupsUnreadable));
    EXPECT_EQ(page->shownCount(Tab::ContactsTab), 8);
}

TEST_F(MessagesContactsPageTest, Screenshots)
{
    // Taken in the fixture's window, once the lists have loaded from its backend.
    open();
    page->_toggleContactSelection(1);
    page->_toggleContactSelection(4);
    // Lets the event loop run so the ticks and the compose bar are laid out and painted before the
    // grab.
    testutil::spin(50);
    EXPECT_TRUE(window.grab().save(screenshots::outputDir() + "/BulkChooserContacts.png"));
    page->showTab(Tab::GroupsTab);
    page->_toggleGroupSelection(1);
    testutil::spin(50);
    EXPECT_TRUE(window.grab().save(screenshots::outputDir() + "/BulkChooserGroups.png"));
}
