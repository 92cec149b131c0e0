// The knowledge home and a type list against the recording server: the counts and when they are
// fetched again, paging with and without a total and after a failure, the first load's failure,
// status changes and deletion with their failures, and the busy lock.
#include "knowledge_fixture.h"
#include "pages/v2/knowledge_home_page.h"
#include "pages/v2/knowledge_item_form_page.h"
#include "pages/v2/knowledge_type_list_page.h"
#include "pages/v2/test_your_ai_page.h"
#include "support/qt_printers.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_empty_state.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

using namespace knowledgetest;
using testutil::waitFor;

namespace {

// Checks the knowledge home and the list of one type against a scripted server, by what they show
// and by which requests they send. Each test sets the handler first, since pushing a page starts
// its first load, and then opens the page through its fixture, which waits for that load to end.
// Handlers often count requests or read local variables by reference, so a test can change the
// backend's answer between two loads. The faq() helper dereferences the lookup directly and so
// relies on that type being known.
const KnowledgeTypeMeta& faq() { return *KnowledgeTypes::find(QStringLiteral("faq")); }

// Opens the home page and counts its summary requests. The page is held by a QPointer, which turns
// null when the page is deleted instead of dangling.
class KnowledgeHomeTest : public KnowledgeTest {
protected:
    KnowledgeHomePage& openHome()
    {
        home = new KnowledgeHomePage;
        nav->push(home, KnowledgeHomePage::kRouteName);
        EXPECT_TRUE(waitFor([&] { return !home->isLoading(); }));
        return *home;
    }
    // Counts from the start of the test, so it is 1 after openHome() and 2 after one reload.
    int summaries() const { return int(requests("GET", "/knowledge/summary").size()); }
    QPointer<KnowledgeHomePage> home;
};

// Follows a list through its loadEnded signal, counted since the latest openList(), so a test can
// wait for the end of a certain load even when that load leaves the rows unchanged.
class KnowledgeListTest : public KnowledgeTest {
protected:
    KnowledgeTypeListPage& openList(const KnowledgeTypeMeta& meta = faq())
    {
        list = new KnowledgeTypeListPage(meta);
        // Reset here because a test may open several lists in turn. Without it loadsEnded(1) would
        // be satisfied by the previous page's loads.
        ended = 0;
        // Connected before the push, so the first load cannot end unnoticed. With the list as
        // context, the connection ends when the list is deleted.
        QObject::connect(list, &KnowledgeTypeListPage::loadEnded, list, [this] { ++ended; });
        nav->push(list, KnowledgeTypeListPage::routeName(meta.type));
        EXPECT_TRUE(loadsEnded(1));
        return *list;
    }
    // The count includes the first load: after openList(), the end of the next load is number 2.
    bool loadsEnded(int n) { return waitFor([&] { return ended >= n; }); }
    // Matches by the end of the path, so "/knowledge/summary" and "/knowledge/a" are left out.
    QList<RecordedRequest> pages() const { return requests("GET", "/knowledge"); }
    QPointer<KnowledgeTypeListPage> list;
    int ended = 0;
};

} // namespace

TEST_F(KnowledgeHomeTest, ShowsTheTotalAndEveryTypesCountDisabledIncluded)
{
    EXPECT_EQ(KnowledgeHomePage::heroTitle(0), "0 knowledge items");
    EXPECT_EQ(KnowledgeHomePage::heroTitle(1), "1 knowledge item");
    EXPECT_EQ(KnowledgeHomePage::heroTitle(12), "12 knowledge items");

    // The total disagrees with the counts on purpose: the heading must show the total, 1, and not
    // the sum of the counts. "mystery" is a type the page does not know.
    handler = [](const RecordedRequest&) {
        return CannedResponse::json(200, R"({"total":1,"cap":500,"counts":{"faq":{"active":3,"disabled":2},)"
                                         R"("policy":{"active":1},"mystery":{"active":9}}})");
    };
    KnowledgeHomePage& page = openHome();
    EXPECT_EQ(page.heroText(), "1 knowledge item");
    // The rows come from the known types and not from the reply, so "mystery" gets none and a type
    // without counts still has its row.
    ASSERT_EQ(page.typeRows().size(), 7);
    EXPECT_EQ(page.typeRows().first()->meta().type, "business_info");
    // 3 active and 2 disabled.
    EXPECT_EQ(page.typeRow("faq")->countText(), "5");
    EXPECT_EQ(page.typeRow("policy")->countText(), "1");
    EXPECT_EQ(page.typeRow("product")->countText(), "0") << "a type missing from the counts";
    EXPECT_EQ(page.typeRow("product")->accessibleName(), "Products & services");
    EXPECT_EQ(page.typeRow("product")->text(), "") << "no mnemonic text that would eat the \"&\"";
    EXPECT_EQ(snackText(), "");
}

TEST_F(KnowledgeHomeTest, ReloadsWhenATypeListReturnsButNotWhenTheTestPageDoes)
{
    int total = 2;
    // Reads total by reference, so the test decides what the next summary says. Requests for the
    // type's list get an empty page.
    handler = [&](const RecordedRequest& r) {
        if (r.path.endsWith("/knowledge/summary"))
            return CannedResponse::json(200, QStringLiteral(R"({"total":%1})").arg(total).toUtf8());
        return page(0, 0, 0);
    };
    KnowledgeHomePage& page = openHome();
    EXPECT_EQ(page.heroText(), "2 knowledge items");

    click(page.typeRow("faq"));
    ASSERT_TRUE(waitFor([&] { return nav->currentRouteName() == "Knowledge:faq"; }));
    // Changed before the pop, because returning to the home page is what sets off the new request.
    total = 3;
    nav->pop();
    ASSERT_TRUE(waitFor([&] { return summaries() == 2; }));
    // The server sees the request before the page has its reply, so the text needs a wait of its
    // own.
    ASSERT_TRUE(waitFor([&] { return page.heroText() == "3 knowledge items"; }));
    EXPECT_FALSE(page.isLoading()) << "a reload keeps the list on screen";

    click(page.testButton());
    ASSERT_TRUE(waitFor([&] { return nav->currentRouteName() == TestYourAiPage::kRouteName; }));
    EXPECT_TRUE(qobject_cast<TestYourAiPage*>(nav->currentPage()));
    nav->pop();
    // Leaves time for an unwanted reload to reach the server before the count is checked.
    testutil::spin(100);
    EXPECT_EQ(summaries(), 2);
}

// Left to Qt the keys went to the back button, which showed no mark: typed keys were lost and
// Space closed the page. Each page opens with the keys in its one field to type in, else on none
// of its buttons.
TEST_F(KnowledgeTest, EveryPageOpensWithTheKeysInItsOneFieldAndNeverOnAButton)
{
    handler = [](const RecordedRequest&) { return page(0, 2, 2); };
    struct Case {
        const char* name;
        // A function and not a finished page, so each page is built in its own round, after the
        // one before it is gone.
        std::function<QWidget*()> make;
        bool oneField;
    };
    const QList<Case> cases{
        {"test your AI", [] { return new TestYourAiPage; }, true},
        {"the knowledge home", [] { return new KnowledgeHomePage; }, false},
        {"a type's list", [] { return new KnowledgeTypeListPage(faq()); }, false},
        {"a new item's form", [] { return new KnowledgeItemFormPage(faq(), std::nullopt); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<QWidget> shown = c.make();
        nav->push(shown, QStringLiteral("Page"));
        // Lets the event loop run so that the focus has settled before it is read.
        testutil::spin(20);
        QWidget* focus = window.focusWidget();
        ASSERT_TRUE(focus);
        // The focus must lie within the page just pushed, not on something left over in the
        // window.
        EXPECT_TRUE(focus == shown || shown->isAncestorOf(focus)) << focus->metaObject()->className();
        EXPECT_FALSE(qobject_cast<QAbstractButton*>(focus)) << focus->metaObject()->className();
        if (auto* ai = qobject_cast<TestYourAiPage*>(shown.data())) EXPECT_EQ(focus, ai->questionField());
        // Compares two truths: with oneField the focus must be on a text field, and without it the
        // focus must not be on one.
        EXPECT_EQ(qobject_cast<QLineEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus), c.oneField);
        nav->pop();
        // Carries out the popped page's deferred deletion now, so it cannot hold the focus in the
        // next round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(KnowledgeHomeTest, AFailedFirstLoadSaysSoAndALaterFailureKeepsTheCounts)
{
    // Numbers the replies: the first load is refused, the second succeeds and later ones fail.
    int served = 0;
    handler = [&](const RecordedRequest&) {
        ++served;
        if (served == 1) return CannedResponse::json(503, R"({"message":"Knowledge is resting"})");
        if (served == 2) return CannedResponse::json(200, R"({"total":4,"counts":{"faq":{"active":4}}})");
        return CannedResponse::json(500, "{}");
    };
    KnowledgeHomePage& page = openHome();
    EXPECT_TRUE(page.countsUnknown());
    EXPECT_EQ(snackText(), "Knowledge is resting");
    EXPECT_NE(page.heroText(), "0 knowledge items") << "a failure must not read as an empty base";
    // A dash means not known. A type that is merely missing from a successful reply shows "0".
    EXPECT_EQ(page.typeRow("faq")->countText(), "–");

    testutil::await(page.reload());
    EXPECT_EQ(page.heroText(), "4 knowledge items");
    EXPECT_EQ(page.typeRow("faq")->countText(), "4");

    // Takes down the first failure's bar, so the empty text below speaks for the last reload
    // alone.
    OverlayHost::of(&window)->hideCurrentSnackBar();
    testutil::await(page.reload());
    EXPECT_EQ(page.heroText(), "4 knowledge items");
    EXPECT_EQ(page.typeRow("faq")->countText(), "4");
    EXPECT_EQ(snackText(), "") << "a failed reload keeps what is shown, silently";
}

TEST_F(KnowledgeHomeTest, AnUnreadableLoadIsAFailureNotAnEmptyBase)
{
    int served = 0;
    handler = [&](const RecordedRequest&) {
        // The status is 200, but 1e400 does not fit a double. The reply is rejected as a whole,
        // although its faq count could be read.
        return ++served == 1 ? CannedResponse::json(200, R"({"total":1e400,"counts":{"faq":{"active":4}}})")
                             : CannedResponse::json(200, R"({"total":4,"counts":{"faq":{"active":4}}})");
    };
    KnowledgeHomePage& page = openHome();
    EXPECT_TRUE(page.countsUnknown());
    // This reply carries no message to show, so the page falls back on its own text. The refused
    // load in the previous test showed the server's message.
    EXPECT_EQ(snackText(), KnowledgeHomePage::kLoadFailedText);
    testutil::await(page.reload());
    EXPECT_EQ(page.heroText(), "4 knowledge items");
}

TEST_F(KnowledgeListTest, PagesOfFiftyWithLoadMoreUntilTheTotal)
{
    handler = [](const RecordedRequest& r) {
        const int p = r.queryValue("page").toInt();
        // Page 1 holds k0 to k49, page 2 holds k50 to k99, and page 3 starts at (3 - 1) * 50 = 100
        // and holds the last 20 of the 120.
        return page((p - 1) * 50, p < 3 ? 50 : 20, 120);
    };
    KnowledgeTypeListPage& l = openList();
    ASSERT_EQ(l.rows().size(), 50);
    EXPECT_EQ(pages().first().rawQuery, "token=tok-1&type=faq&page=1&pageSize=50");
    for (int expected : {100, 120}) {
        click(l.loadMoreButton());
        ASSERT_TRUE(waitFor([&] { return l.rows().size() == expected; })) << expected;
    }
    EXPECT_EQ(l.rows().last()->item().id, "k119");
    EXPECT_EQ(pages().last().queryValue("page"), "3");
    // 120 rows equal the total, so nothing is left to load.
    EXPECT_EQ(l.loadMoreButton(), nullptr);
    EXPECT_EQ(l.addButton()->options().label, "Add FAQ");
}

TEST_F(KnowledgeListTest, WithoutATotalNoLoadMoreAndAFailedLoadMoreAsksTheSamePageAgain)
{
    // A full page of fifty with no total: the list cannot tell whether more exist and offers no
    // button.
    handler = [](const RecordedRequest&) { return page(0, 50, std::nullopt); };
    KnowledgeTypeListPage& l = openList();
    EXPECT_EQ(l.rows().size(), 50);
    EXPECT_EQ(l.loadMoreButton(), nullptr);
    nav->pop();
    // The first list's requests are dropped, so the positions used with pages() below count from
    // the second list.
    server.requests.clear();

    int served = 0;
    // Only the second request fails, which is the first attempt at page 2.
    handler = [&](const RecordedRequest& r) {
        ++served;
        if (served == 2) return CannedResponse::json(500, R"({"message":"later"})");
        const int p = r.queryValue("page").toInt();
        return page((p - 1) * 50, p == 1 ? 50 : 10, 60);
    };
    KnowledgeTypeListPage& again = openList();
    click(again.loadMoreButton());
    // A failed load emits loadEnded as well, which allows this wait even though no row changes.
    ASSERT_TRUE(loadsEnded(2));
    EXPECT_EQ(again.rows().size(), 50) << "a failed page changes no row";
    EXPECT_EQ(snackText(), "");
    click(again.loadMoreButton());
    ASSERT_TRUE(loadsEnded(3));
    EXPECT_EQ(again.rows().size(), 60);
    // Requests 1 and 2, counted from 0, both ask for page 2: the page number moves on only after a
    // page has arrived.
    EXPECT_EQ(pages().at(1).queryValue("page"), "2");
    EXPECT_EQ(pages().at(2).queryValue("page"), "2");
}

TEST_F(KnowledgeListTest, AFailedFirstLoadIsNotAnEmptyList)
{
    // Refused, unreadable (a number out of range), or a list of no items at all.
    for (const CannedResponse& failure : {CannedResponse::json(500, "{}"),
                                          CannedResponse::json(200, R"({"items":[{"_id":"a","n":1e400}],"total":1})"),
                                          CannedResponse::json(200, R"({"items":["a",1],"total":2})")}) {
        SCOPED_TRACE(failure.body.constData());
        int served = 0;
        // Each kind of failure answers the first request, and a true empty page answers the
        // reload. The same screen thus has to tell "could not load" from "nothing there".
        handler = [&](const RecordedRequest&) { return ++served == 1 ? failure : page(0, 0, 0); };
        KnowledgeTypeListPage& l = openList();
        EXPECT_EQ(l.body(), KnowledgeTypeListPage::Body::Failed);
        EXPECT_EQ(snackText(), KnowledgeTypeListPage::kLoadFailedText);
        testutil::await(l.reload());
        EXPECT_EQ(l.body(), KnowledgeTypeListPage::Body::Empty);
        EXPECT_EQ(l.emptyState()->options().title, "No faq yet");
        nav->pop();
    }

    handler = [](const RecordedRequest&) { return page(0, 0, 0, QStringLiteral("product")); };
    openList(*KnowledgeTypes::find(QStringLiteral("product")));
    EXPECT_EQ(list->emptyState()->options().title, "No products & services yet");
    EXPECT_EQ(list->addButton()->options().label, "Add product / service");
}

TEST_F(KnowledgeListTest, RowsShowStatusPhotosAndTheirOwnMenu)
{
    handler = [](const RecordedRequest&) {
        return CannedResponse::json(
            200, "{\"total\":3,\"items\":[" + itemJson("a", "product", "active", R"(,"imageUrls":["u1"])") + "," +
                     itemJson("b", "product", "disabled", R"(,"imageUrls":["u1","u2",null,""])") + "," +
                     itemJson("c", "product") + ",7]}");
    };
    KnowledgeTypeListPage& l = openList(*KnowledgeTypes::find(QStringLiteral("product")));
    ASSERT_EQ(l.rows().size(), 3) << "a row that is not an object is skipped";
    EXPECT_EQ(l.row("a")->pillText(), "ACTIVE");
    EXPECT_EQ(l.row("b")->pillText(), "DISABLED");
    // Null and empty URLs are not counted: item b lists four entries, of which two are photos.
    EXPECT_EQ(l.row("a")->photoText(), "1 photo");
    EXPECT_EQ(l.row("b")->photoText(), "2 photos");
    EXPECT_EQ(l.row("c")->photoText(), "");

    click(l.row("b")->menuButton());
    auto* menu = shownMenu();
    ASSERT_TRUE(menu);
    QStringList labels;
    for (QAction* a : menu->actions()) labels << a->text();
    // The middle entry offers the opposite of the row's state, so a disabled item can be enabled.
    EXPECT_EQ(labels, (QStringList{"Edit", "Enable", "Delete"}));
    menu->actions().first()->trigger();
    ASSERT_TRUE(waitFor([&] { return nav->currentRouteName() == "KnowledgeForm:product"; }));
    auto* form = qobject_cast<KnowledgeItemFormPage*>(nav->currentPage());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->title(), "Edit Products & services");
    // Taken before the pop, so that just the requests caused by the form's return are counted.
    const int before = int(pages().size());
    nav->pop();
    ASSERT_TRUE(waitFor([&] { return pages().size() == before + 1; })) << "the list reloads when the form returns";
    EXPECT_EQ(pages().last().queryValue("page"), "1");
}

// Where a band of a picture holds ink (text, the pill), between the card's borders and left of the
// menu button: its leftmost and rightmost columns, -1 when it holds none.
struct Ink {
    int first = -1;
    int last = -1;
};
// Scans column by column and stops at a column's first dark pixel, since one is enough. As x only
// grows, the last column found is the rightmost. qGray runs from 0 for black to 255 for white, and
// below 150 counts as ink.
Ink inkColumns(const QImage& image, int top, int bottom, int right)
{
    int first = -1, last = -1;
    for (int x = 4; x < right; ++x)
        for (int y = top; y < bottom; ++y)
            if (qGray(image.pixel(x, y)) < 150) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

TEST(KnowledgeItemRowLook, TitleAndContentRunInTheDirectionOfTheirOwnText)
{
    // All four pairings of direction, so neither text can pass by following the direction of the
    // other.
    const struct {
        const char* title;
        const char* content;
        bool titleRtl;
        bool contentRtl;
    } cases[] = {
        {"Prices", "Haircut 50 AED", false, false},
        {"الأسعار", "قص الشعر ٥٠ درهم", true, true},
        {"Prices", "قص الشعر ٥٠ درهم", false, true},
        {"الأسعار", "Haircut 50 AED", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title + std::string(" / ") + c.content);
        KnowledgeItem item;
        item.id = QStringLiteral("a");
        item.type = QStringLiteral("faq");
        item.title = QString::fromUtf8(c.title);
        item.content = QString::fromUtf8(c.content);
        KnowledgeItemRow row(item, faq());
        // The height depends on how the content wraps, so it is asked for at the same width of
        // 400.
        row.resize(400, row.heightForWidth(400));
        const QImage picture = row.grab().toImage();
        // 400 - 48 = 352, which puts the limits below at 117 and 234 for the title, and at 24, 176
        // and 328 for the content.
        const int right = row.width() - 48;  // the menu button stands at the right
        // The title's line (with its pill), then the content's first line.
        const auto title = inkColumns(picture, 16, 34, right);
        const auto content = inkColumns(picture, 40, row.height() - 16, right);
        // Without ink the columns are -1, which would slip through the "less than" checks below,
        // so both bands must hold some first.
        ASSERT_GE(title.first, 0);
        ASSERT_GE(content.first, 0);
        // A right-to-left text ends near the right edge of its line; a left-to-right one starts at the left.
        if (c.titleRtl) EXPECT_GT(title.first, right / 3) << "title from " << title.first;
        else EXPECT_LT(title.last, 2 * right / 3) << "title to " << title.last;
        // The content has its line to itself, so both of its ends are checked. The title shares
        // its line with the pill and is checked at one end, against thirds of the width.
        if (c.contentRtl) {
            EXPECT_GT(content.first, right / 2) << "content from " << content.first;
            EXPECT_GE(content.last, right - 24) << "content to " << content.last;
        } else {
            EXPECT_LT(content.first, 24) << "content from " << content.first;
            EXPECT_LT(content.last, right / 2) << "content to " << content.last;
        }
    }
}

TEST_F(KnowledgeListTest, DisablingReloadsAndAFailureLeavesTheRowAsItWas)
{
    // The backend's memory: an accepted PUT changes it, and list replies are built from it. A row
    // therefore shows "DISABLED" only after the list has been fetched again.
    QByteArray status = "active";
    QList<CannedResponse> updates{CannedResponse::json(500, R"({"message":"Not now"})"), CannedResponse::json(200, "{}")};
    handler = [&](const RecordedRequest& r) {
        if (r.method == "PUT") {
            const CannedResponse answer = updates.takeFirst();
            if (answer.status == 200) status = "disabled";
            return answer;
        }
        return CannedResponse::json(200, "{\"total\":1,\"items\":[" + itemJson("a", "faq", status) + "]}");
    };
    KnowledgeTypeListPage& l = openList();
    l._toggleStatus(l.row("a")->item());
    // Checked with no wait in between: the page must lock itself before the call returns, not when
    // the reply comes.
    EXPECT_TRUE(l.isBusy());
    EXPECT_FALSE(l.addButton()->isActive());
    ASSERT_TRUE(waitFor([&] { return !l.isBusy(); }));
    EXPECT_EQ(snackText(), "Not now");
    EXPECT_EQ(l.row("a")->pillText(), "ACTIVE");
    EXPECT_EQ(pages().size(), 1) << "a refused change does not reload";

    l._toggleStatus(l.row("a")->item());
    // Load 1 was the opening one, so load 2 is the reload after the accepted change. The refused
    // change added none.
    ASSERT_TRUE(loadsEnded(2));
    const QList<RecordedRequest> puts = requests("PUT", "/knowledge/a");
    ASSERT_EQ(puts.size(), 2);
    // Only the new status is sent, and as the refusal left the row active, the second attempt asks
    // for "disabled" again.
    EXPECT_EQ(puts.last().body, R"({"status":"disabled"})");
    EXPECT_EQ(l.row("a")->pillText(), "DISABLED");
}

TEST_F(KnowledgeListTest, DeletingTheLastItemEndsInTheEmptyStateWithoutTheSpinner)
{
    bool deleted = false;
    int deletes = 0;
    handler = [&](const RecordedRequest& r) {
        if (r.method == "DELETE") {
            ++deletes;
            // The first deletion is refused and leaves the item in the list; the second one
            // empties it.
            if (deletes == 1) return CannedResponse::json(409, R"({"message":"Already gone?"})");
            deleted = true;
            return CannedResponse::json(200, "{}");
        }
        return deleted ? page(0, 0, 0) : CannedResponse::json(200, "{\"items\":[" + itemJson("a") + "]}");
    };
    KnowledgeTypeListPage& l = openList();

    // Cancelled: nothing is sent.
    l._confirmDelete(l.row("a")->item());
    answerDialog(QStringLiteral("cancelButton"));
    testutil::spin(50);
    EXPECT_EQ(deletes, 0);

    // Refused: the rose message, the row stays.
    l._confirmDelete(l.row("a")->item());
    auto* dialog = testutil::shownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->objectName(), "deleteItemDialog");
    answerDialog(QStringLiteral("confirmButton"));
    // Waits for the request as well as for the lock to go, since the page is not busy before the
    // deletion starts either.
    ASSERT_TRUE(waitFor([&] { return deletes == 1 && !l.isBusy(); }));
    EXPECT_EQ(snackText(), "Already gone?");
    EXPECT_EQ(l.rows().size(), 1);

    bool spinnerSeen = false;
    l._confirmDelete(l.row("a")->item());
    answerDialog(QStringLiteral("confirmButton"));
    ASSERT_TRUE(waitFor([&] {
        // The condition runs at each poll, so it also watches the body on the way to the empty
        // state and remembers a spinner once seen.
        spinnerSeen = spinnerSeen || l.body() == KnowledgeTypeListPage::Body::Loading;
        return l.body() == KnowledgeTypeListPage::Body::Empty;
    }));
    EXPECT_FALSE(spinnerSeen);
    EXPECT_EQ(snackText(), "Item deleted");
    EXPECT_EQ(requests("DELETE", "/knowledge/a").last().body, "");
}

TEST_F(KnowledgeListTest, WhileADeletionRunsRowsMenusAndAddDoNothing)
{
    // The deletion is accepted but the list stays the same, because this test is about the lock
    // and needs row b throughout.
    handler = [](const RecordedRequest& r) {
        if (r.method == "DELETE") return CannedResponse::json(200, "{}");
        return CannedResponse::json(200, "{\"items\":[" + itemJson("a") + "," + itemJson("b") + "]}");
    };
    KnowledgeTypeListPage& l = openList();
    l._confirmDelete(l.row("a")->item());
    answerDialog(QStringLiteral("confirmButton"));
    ASSERT_TRUE(waitFor([&] { return l.isBusy(); }));
    // (20, 20) is near the row's left edge, away from the menu button at the right, so this is a
    // click on the row itself.
    QTest::mouseClick(l.row("b"), Qt::LeftButton, {}, QPoint(20, 20));
    // Called directly, so the lock has to hold inside the method and not just in the button that
    // leads to it.
    l._openForm();
    EXPECT_EQ(nav->currentPage(), &l);
    EXPECT_FALSE(l.row("b")->menuButton()->isEnabled());
    // Lets the deletion finish, so that the test does not end with the page still at work.
    ASSERT_TRUE(waitFor([&] { return !l.isBusy(); }));
}

TEST_F(KnowledgeListTest, APageThatArrivesAfterAResetIsDropped)
{
    int served = 0;
    handler = [&](const RecordedRequest&) {
        CannedResponse answer = ++served == 1 ? CannedResponse::json(200, "{\"items\":[" + itemJson("old") + "]}")
                                              : CannedResponse::json(200, "{\"items\":[" + itemJson("new") + "]}");
        // Holds back only the first reply, so the second request is answered before it.
        if (served == 1) answer.delayMs = 300;
        return answer;
    };
    // Built by hand because openList() would wait for the first load to end, and here the reload
    // has to overtake it.
    list = new KnowledgeTypeListPage(faq());
    nav->push(list, KnowledgeTypeListPage::routeName(QStringLiteral("faq")));
    // The reload may start only once the first request has reached the server; otherwise it could
    // itself be served as number 1 and get "old".
    ASSERT_TRUE(server.waitForRequests(1));
    testutil::await(list->reload());
    ASSERT_EQ(list->items().size(), 1);
    EXPECT_EQ(list->items().first().id, "new");
    // Longer than the 300 ms delay, so the old reply has had time to arrive before the items are
    // checked again.
    testutil::spin(500);
    ASSERT_EQ(served, 2);
    EXPECT_EQ(list->items().first().id, "new") << "the older reply came last and is dropped";
}
