// The compact shell's tab pages under its floating bottom bar, at the compact size and at the
// desktop's window size (where the console continues after a new schedule): every floating button
// stands clear of the bar and takes its clicks, every list's end scrolls fully above the bar,
// nothing is wider than the window, and no tab widens the window (nor does the desktop shell that
// stays below the compact one).
#include "pages/desktop_v2/desk_dashboard.h"
#include "pages/mobile_dashboard.h"
#include "pages/v2/contact_groups_page.h"
#include "pages/v2/inbox_list.h"
#include "pages/v2/message_report_page_list.h"
#include "pages/v2/messages_contacts_page.h"
#include "pages/v2/schedule_messages_list_screen_page.h"
#include "pages/v2/send_composer_page.h"
#include "platform/navigator.h"
#include "provider/app_providers.h"
#include "support/await.h"
#include "support/fake_session.h"
#include "support/fake_stores.h"
#include "support/linking_fixtures.h"
#include "support/recording_http_server.h"
#include "support/screenshots.h"
#include "support/test_window.h"
#include "widgets/cc_bottom_nav.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_check_list.h"
#include "widgets/cc_checkable_list_tile.h"
#include "widgets/cc_panel.h"
#include "widgets/flat_top_bar.h"
#include "widgets/painted_rows.h"

#include <QDir>
#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using linking::json;
using testutil::waitFor;

namespace {

// Runs the compact shell, and below it the desktop shell, in a real window against a local HTTP
// server whose replies come from answer(). CompactShellLayout signs in, stacks both shells in one
// navigator and offers open(), which selects a tab, waits until probe() finds its rows and lets
// the layouts settle. probe() reduces the differing pages to one TabProbe, so the same geometry
// checks serve each tab. Tests steer the data through reportRows and scheduleTotal, which are read
// when a request arrives, so a page must fetch again after a change.
const QString kLongName = QStringLiteral("Customers who asked about the winter collection and the spring sale of 2025");
const QString kArabicName = QStringLiteral("عملاء المعرض الدائمون في دبي");

// A business with enough of everything that each tab's list scrolls, long and Arabic names among it;
// the activity report holds `reportRows` rows, served by page, and the schedule `scheduleTotal` rows
// (ten of them on every page).
CannedResponse answer(const RecordedRequest& r, int reportRows = 12, int scheduleTotal = 25)
{
    // Paths are compared in order and the first match answers. The long and the Arabic name go
    // into the first rows, where the layout has to cope with them at once.
    const QByteArray path = r.path;
    if (path.endsWith("/instance/qrCode")) return CannedResponse::json(200, json({{"message", "Session already logged in"}}));
    if (path == "/api/admin-message") return CannedResponse::json(200, json({{"data", ""}}));
    if (path.endsWith("/conversations")) {
        QJsonArray rows;
        for (int i = 0; i < 20; ++i)
            rows.append(linking::row(QStringLiteral("9715010%1").arg(i, 2, 10, QChar('0')),
                                     i == 1 ? kArabicName : i == 2 ? kLongName : QStringLiteral("Customer %1").arg(i), i % 3));
        return CannedResponse::json(200, json({{"data", rows}, {"total", 20}}));
    }
    if (path.endsWith("/all-contacts")) {
        QJsonArray rows;
        for (int i = 0; i < 30; ++i)
            rows.append(QJsonObject{{"name", i == 0 ? kLongName : i == 1 ? kArabicName : QStringLiteral("Contact %1").arg(i)},
                                    {"username", QStringLiteral("97150200%1").arg(i, 2, 10, QChar('0'))}});
        return CannedResponse::json(200, json({{"data", rows}, {"total", 30}}));
    }
    if (path.endsWith("/groups")) return CannedResponse::json(200, json({{"groupDetails", QJsonArray{}}}));
    if (path == "/api/schedule-messages") {
        QJsonArray rows;
        // The rows ignore the page asked for, so each page repeats the same ids. A total of 2
        // gives two rows on a single page.
        for (int i = 0; i < std::min(10, scheduleTotal); ++i)
            rows.append(QJsonObject{{"_id", QStringLiteral("s%1").arg(i)},
                                    {"message", i == 0 ? kLongName : i == 1 ? kArabicName : QStringLiteral("Reminder %1").arg(i)},
                                    {"messageTo", QJsonArray{"971501", "971502"}},
                                    {"createdAt", "2025-03-05T09:07:00.000Z"},
                                    {"recurrence", QJsonObject{{"type", "weekly"}, {"time", "09:30"}, {"days", QJsonArray{"1", "3"}}}}});
        // The keys beside data are needed: the strict schedule reader refuses a page in which one
        // of them is missing.
        return CannedResponse::json(200, json({{"total", scheduleTotal}, {"page", 1}, {"pageSize", 10}, {"result", rows.size()},
                                               {"message", "ok"}, {"data", rows}}));
    }
    if (path.endsWith("/contact-groups")) {
        QJsonArray rows;
        for (int i = 0; i < 12; ++i)
            rows.append(QJsonObject{{"_id", QStringLiteral("l%1").arg(i)},
                                    {"name", i == 0 ? kLongName : i == 1 ? kArabicName : QStringLiteral("List %1").arg(i)},
                                    {"description", i == 1 ? QStringLiteral("وصف القائمة") : QString()},
                                    {"memberCount", i}});
        // Announces 60 lists but sends 12.
        return CannedResponse::json(200, json({{"data", rows}, {"total", 60}}));
    }
    if (path == "/api/message-reports") {
        const int size = r.queryValue("pageSize").toInt();
        // Pages count from 1. At a size of 25, page 2 of 30 rows starts at index 25 and holds the
        // last five. Without a page number the start is negative, and the loop's first condition
        // ends it with no rows.
        const int first = (r.queryValue("page").toInt() - 1) * size;
        QJsonArray rows;
        for (int i = first; i >= 0 && i < reportRows && i < first + size; ++i)
            rows.append(QJsonObject{{"messageId", QStringLiteral("m%1").arg(i)},
                                    {"recipient", QStringLiteral("+9715030%1").arg(i, 2, 10, QChar('0'))},
                                    {"message", i == 0 ? kLongName : QStringLiteral("Message %1").arg(i)},
                                    {"status", "SENT"}, {"messageType", "TEXT"}, {"createdAt", "2025-03-04T09:15:00Z"}});
        return CannedResponse::json(200, json({{"total", reportRows}, {"page", r.queryValue("page").toInt()},
                                               {"message", "ok"}, {"data", rows}}));
    }
    // A request the test didn't foresee gets a plain failure instead of leaving a page waiting.
    return CannedResponse::json(404, "{}");
}

// Where a tab's list ends once scrolled to its end, and the floating button it has (if any).
struct TabProbe {
    // Stays null only in the empty probe that open() returns when a tab never showed its rows.
    QAbstractScrollArea* scroll = nullptr;
    // A function, not a stored rectangle, because the place changes with scrolling: call it after
    // the scroll bar was moved. It captures widgets of the page and is valid only while that page
    // lives.
    std::function<QRect()> lastRow;  // in the scroll area's viewport
    QWidget* fab = nullptr;
    QWidget* foot = nullptr;  // what stands under the list at the page's foot (a pager)
};

// Works for any item view; visualRect() already takes the scroll position into account.
template <class View>
QRect lastRowOf(View* view, int row)
{
    return view->visualRect(view->model()->index(row, 0));
}

// The tab's page once it shows its rows (nullopt while it does not yet).
std::optional<TabProbe> probe(int tab, QWidget* page)
{
    // Polled by open(), so it must not wait itself: it returns nullopt until the page has
    // something to measure. The casts below rely on the shell's tab order, so a reordered tab
    // needs its case moved too.
    TabProbe p;
    switch (tab) {
    case 0: {
        auto* list = page->findChild<InboxListView*>(QStringLiteral("inboxList"));
        // Waits for the 20 conversations that answer() sends, so that the last row measured is the
        // final one.
        if (!list || list->inboxModel()->visibleCount() < 20) return std::nullopt;
        p.scroll = list;
        p.lastRow = [list] { return list->panelRect(list->inboxModel()->visibleCount() - 1); };
        return p;
    }
    case 1: {
        auto* bulk = static_cast<MessagesContactsPage*>(page);
        if (bulk->view(MessagesContactsPage::ContactsTab) != MessagesContactsPage::View::List) return std::nullopt;
        CCCheckListView* list = bulk->listView(MessagesContactsPage::ContactsTab);
        p.scroll = list;
        p.lastRow = [list] {
            const CCCheckListModel* model = list->checkModel();
            // The list model mixes rows with other kinds of items, so the search goes back from
            // the end to the last real row.
            int last = model->rowCount() - 1;
            while (last > 0 && model->kindAt(last) != CCCheckListModel::ItemKind::Row) --last;
            return lastRowOf(list, last);
        };
        p.fab = bulk->fab();
        return p;
    }
    case 2: {
        auto* schedule = static_cast<ScheduleMessagesListScreenPage*>(page);
        // Both conditions are needed: rows may be absent although nothing is loading.
        if (schedule->isLoading() || schedule->rowWidgets().isEmpty()) return std::nullopt;
        QScrollArea* area = schedule->scrollArea();
        p.scroll = area;
        // The pager follows the rows: the end of the content.
        p.lastRow = [area, schedule] {
            QWidget* pager = schedule->pager();
            return QRect(pager->mapTo(area->viewport(), QPoint(0, 0)), pager->size());
        };
        p.fab = schedule->fab();
        return p;
    }
    case 3: {
        auto* lists = static_cast<ContactGroupsPage*>(page);
        if (lists->body() != ContactGroupsPage::Body::List) return std::nullopt;
        auto* area = lists->findChild<QScrollArea*>(QStringLiteral("groupsScroll"));
        p.scroll = area;
        p.lastRow = [area, lists] {
            // last() needs a list that isn't empty, which is why the body was checked to be the
            // List one first.
            QWidget* row = lists->shownRows().last();
            return QRect(row->mapTo(area->viewport(), QPoint(0, 0)), row->size());
        };
        p.fab = lists->fab();
        // The button to the next page stands for the pager, which lies outside the scrolled area
        // here, unlike on the schedule tab.
        p.foot = lists->nextButton();
        return p;
    }
    case 4: {
        auto* rows = page->findChild<PaintedRowsView*>(QStringLiteral("reportRows"));
        if (!rows || rows->rowsModel()->rows() == 0) return std::nullopt;
        p.scroll = rows;
        p.lastRow = [rows] { return lastRowOf(rows, rows->rowsModel()->rows() - 1); };
        return p;
    }
    case 5: {
        // This tab has no rows to count, so the page is ready as soon as it holds a scroll area.
        auto* area = page->findChild<QScrollArea*>();
        if (!area) return std::nullopt;
        p.scroll = area;
        p.lastRow = [area] {
            // Looks for the lowest child that isn't hidden. An empty QRect has its bottom at -1,
            // so the first child with a height at or below the top edge replaces it.
            QRect last;
            for (QWidget* child : area->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (!child->isHidden() && child->geometry().bottom() > last.bottom()) last = child->geometry();
            // The child's geometry is relative to the scrolled content; mapping it to the viewport
            // brings in the scroll position.
            return QRect(area->widget()->mapTo(area->viewport(), last.topLeft()), last.size());
        };
        return p;
    }
    }
    return std::nullopt;
}

// mapTo() needs the shell to be an ancestor of the widget.
QRect inShell(QWidget* widget, QWidget* shell) { return QRect(widget->mapTo(shell, QPoint(0, 0)), widget->size()); }

// Each test runs once for each window size given at the end of the file, with a fresh server,
// session and pair of shells.
class CompactShellLayout : public WindowTest, public ::testing::WithParamInterface<QSize> {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The session, the server address and the handler are in place before either shell exists,
        // so the first requests already meet the canned answers.
        stores.signIn(QStringLiteral("inst1"), QStringLiteral("tok1"));
        server.useAsApiBase();
        // Reads the two counts through this at each request, so a test can change them between
        // fetches without setting a new handler.
        server.setHandler([this](const RecordedRequest& r) { return answer(r, reportRows, scheduleTotal); });
        AppProviders::setCurrent(&providers);
        // As the console holds it after a new schedule: the compact shell is a route of the window's
        // navigator above the desktop shell, whose tabs were visited, so minimum sizes reach the window.
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator(&window);
        layout->addWidget(nav);
        // The desktop shell is opened wide and goes through its tabs before the window takes the
        // tested size. Any minimum width it picked up there would then show in the tests.
        window.resize(1280, 800);
        auto* desk = new MorvikHomePage;
        nav->push(desk);
        for (int tab = 0; tab < MorvikHomePage::kTabCount; ++tab) desk->_onSelectTab(tab);
        QCoreApplication::processEvents();
        window.resize(GetParam());
        shell = new MobileDashboard;
        nav->push(shell, MobileDashboard::kRouteName);
        // A fatal failure in SetUp() keeps the test body from running, so the tests can count on a
        // shell that is ready.
        ASSERT_TRUE(waitFor([&] { return shell->view() == MobileDashboard::View::Linked; }));
    }
    void TearDown() override
    {
        // Deletes the pages while the providers, the server and the stores they work with still
        // stand. Those are members and go only after TearDown().
        delete nav;
        AppProviders::setCurrent(nullptr);
        WindowTest::TearDown();
    }
    // Shows a tab and waits for its rows.
    TabProbe open(int tab)
    {
        // Calls the bar's callback directly, which selects a tab without depending on where its
        // button is drawn.
        shell->bottomNav()->options().onTap(tab);
        std::optional<TabProbe> found;
        // The condition also stores the probe, so what is returned belongs to the page that was
        // found ready.
        EXPECT_TRUE(waitFor([&] { return shell->currentPage() && (found = probe(tab, shell->currentPage())); }))
            << "tab " << tab << " showed no rows";
        settle();
        // After a timeout the probe is empty, and callers that use its scroll area must check it
        // first.
        return found.value_or(TabProbe{});
    }
    // The layouts that the page's last changes asked for are posted events: let them run.
    static void settle()
    {
        // One layout may ask for another, so a single pass can leave sizes half done. The count is
        // fixed so that a layout that never comes to rest can't hang the test.
        for (int pass = 0; pass < 4; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }

    // Members are destroyed in reverse order: the providers first, the stores last.
    ScopedFakeStores stores;
    RecordingHttpServer server;
    ScopedFakeSession fake;
    AppProviders providers;
    Navigator* nav = nullptr;
    MobileDashboard* shell = nullptr;
    int reportRows = 12;
    int scheduleTotal = 25;
};

TEST_P(CompactShellLayout, EveryTabEndsItsListAndPlacesItsButtonAboveTheBottomBar)
{
    const QRect bar = shell->bottomNav()->geometry();
    ASSERT_GT(bar.height(), 0);
    // QRect::bottom() is the last row of pixels inside, hence the + 1. In a shell 860 high the
    // bar's bottom is at 851, and 851 + 1 + 8 makes 860.
    ASSERT_EQ(bar.bottom() + 1 + 8, shell->height()) << "the bar floats 8 px above the shell's foot";
    for (int tab = 0; tab < MobileDashboard::kTabCount; ++tab) {
        SCOPED_TRACE(testing::Message() << "tab " << tab);
        const TabProbe tabPage = open(tab);
        ASSERT_TRUE(tabPage.scroll);
        QWidget* page = shell->currentPage();
        // The bar floats over the page and takes no height from it, which is why each list needs
        // room of its own at the end.
        EXPECT_EQ(inShell(page, shell).bottom(), shell->height() - 1) << "the page extends behind the bar";

        if (tabPage.foot) {
            EXPECT_TRUE(tabPage.foot->isVisible());
            EXPECT_LT(inShell(tabPage.foot, shell).bottom(), bar.top()) << "the bar covers the pager";
        }
        if (tabPage.fab) {
            const QRect fab = inShell(tabPage.fab, shell);
            EXPECT_TRUE(tabPage.fab->isVisible());
            EXPECT_FALSE(fab.intersects(bar)) << "button " << fab.y() << ".." << fab.bottom() << ", bar from " << bar.y();
            EXPECT_TRUE(shell->rect().contains(fab));
            // A click on it reaches it, not the bar.
            QWidget* hit = shell->childAt(fab.center());
            EXPECT_TRUE(hit == tabPage.fab || tabPage.fab->isAncestorOf(hit));
        }

        QScrollBar* scroll = tabPage.scroll->verticalScrollBar();
        // Scroll first, measure after: lastRow() answers for the position the list has at that
        // moment.
        scroll->setValue(scroll->maximum());
        QCoreApplication::processEvents();
        const QRect last = tabPage.lastRow();
        ASSERT_FALSE(last.isEmpty());
        // Mapped from the viewport to the shell, so that it can be compared with the bar and the
        // window edge.
        const QPoint end = tabPage.scroll->viewport()->mapTo(shell, last.bottomRight());
        EXPECT_LT(end.y(), bar.top()) << "the list's end stays under the bar";
        EXPECT_LT(end.x(), shell->width()) << "the last row runs past the window's edge";
        if (tabPage.fab) {
            const QRect fab = inShell(tabPage.fab, shell);
            EXPECT_LT(end.y(), fab.top()) << "the button covers the list's end";
        }
    }
}

// A report whose cards nearly fill the page once flipped its scroll bar without end (the bar's
// room changed the cards' width, which changed whether the bar was needed) until the stack ran out.
// Every length from one card to past a page, opened afresh and as a filter's result over a longer
// list already shown: the bar settles, and the last card scrolls above the bottom bar.
TEST_P(CompactShellLayout, TheActivityTabShowsEveryReportLength)
{
    const QRect bar = shell->bottomNav()->geometry();
    // Checks the list now shown and leaves the page open. Its ASSERT ends only this lambda, and
    // the loops below go on with the next length.
    const auto shows = [&](int rows) {
        SCOPED_TRACE(testing::Message() << rows << " rows");
        auto* report = static_cast<MessageReportPageList*>(shell->currentPage());
        auto* view = report->findChild<PaintedRowsView*>(QStringLiteral("reportRows"));
        ASSERT_TRUE(view);
        QScrollBar* scroll = view->verticalScrollBar();
        // Waits for exactly this number of rows, so a longer list still on screen from the
        // previous length doesn't count. Then it scrolls to the end, which is also what makes the
        // list fetch more.
        const auto reaches = [&](int held) {
            EXPECT_TRUE(waitFor([&] {
                return report->body() == MessageReportPageList::Body::Rows && view->rowsModel()->rows() == held &&
                       !view->rowsModel()->showsSpinner();
            })) << "holds " << view->rowsModel()->rows();
            settle();
            scroll->setValue(scroll->maximum());
            settle();
        };
        reaches(std::min(rows, MessageReportPageList::kPageSize));
        // At its end the list asks for the rest.
        if (rows > MessageReportPageList::kPageSize) reaches(rows);
        // Measured, settled again and compared: a scroll bar that comes and goes would change the
        // viewport's width or the range in between.
        const int width = view->viewport()->width();
        const int range = scroll->maximum();
        settle();
        EXPECT_EQ(view->viewport()->width(), width) << "the scroll bar still comes and goes";
        EXPECT_EQ(scroll->maximum(), range);
        // The bar may show only when there is something to scroll.
        EXPECT_EQ(scroll->isVisible(), range > 0);
        const QRect last = view->visualRect(view->model()->index(rows - 1, 0));
        EXPECT_LT(view->viewport()->mapTo(shell, last.bottomLeft()).y(), bar.top()) << "the bottom bar covers the last card";
    };
    for (int rows = 1; rows <= 30; ++rows) {
        reportRows = rows;
        // Goes to another tab first, so that tab 4 is opened anew and fetches the new number of
        // rows.
        open(3);
        open(4);
        shows(rows);
    }
    // Starts at 29 because the loop above left 30 rows on screen. The page stays open from here
    // on, so each result replaces a list one row longer.
    for (int rows = 29; rows >= 1; --rows) {
        reportRows = rows;
        static_cast<MessageReportPageList*>(shell->currentPage())->_fetchData();
        shows(rows);
    }
}

// What floats over a list (the Bulk tab's "+" and its compose bar, the Schedule tab's "+") meets no
// row's tick box or "⋮", at the list's top or scrolled to its end, and the list ends above it: in the
// compact shell and in the desktop shell, with a schedule of several pages (its pager last) and of
// one page (a short card last).
TEST_P(CompactShellLayout, EachListEndsAboveWhatFloatsOverIt)
{
    const auto bulk = [&](MessagesContactsPage* page) {
        ASSERT_TRUE(waitFor([&] { return page->view(MessagesContactsPage::ContactsTab) == MessagesContactsPage::View::List; }));
        CCCheckListView* list = page->listView(MessagesContactsPage::ContactsTab);
        const CCCheckListModel* model = list->checkModel();
        // The button comes first, because ticking contacts brings up the compose bar and the ticks
        // aren't taken back.
        for (const bool ticked : {false, true}) {
            SCOPED_TRACE(ticked ? "compose bar" : "floating button");
            if (ticked)
                for (int i = 0; i < 3; ++i) page->_toggleContactSelection(i);
            settle();
            QWidget* floating = ticked ? static_cast<QWidget*>(page->composeBar()) : page->fab();
            ASSERT_TRUE(floating->isVisible());
            QScrollBar* scroll = list->verticalScrollBar();
            for (const bool atEnd : {false, true}) {
                SCOPED_TRACE(atEnd ? "at the list's end" : "at its top");
                scroll->setValue(atEnd ? scroll->maximum() : 0);
                settle();
                // Brought into the viewport's coordinates, the ones visualRect() uses. pos() is
                // relative to the parent, so this holds for a floating widget that is a direct
                // child of the page.
                const QRect over(list->viewport()->mapFrom(page, floating->pos()), floating->size());
                int lastBottom = -1;
                for (int item = 0; item < model->rowCount(); ++item) {
                    if (model->kindAt(item) != CCCheckListModel::ItemKind::Row) continue;
                    const QRect row = list->visualRect(model->index(item, 0));
                    // Rows outside the viewport can't meet anything, and skipping them leaves
                    // lastBottom at the last row in view.
                    if (!row.intersects(list->viewport()->rect())) continue;
                    lastBottom = row.bottom();
                    // The rows are painted, so a tick box is no widget that could be asked for its
                    // place. Its rectangle is worked out again from the delegate's insets and
                    // sizes and the tile's own layout(), and this has to follow any change in how
                    // the delegate lays out a row.
                    const QRectF inner = QRectF(row).adjusted(CCCheckListDelegate::sideInset, 0, -CCCheckListDelegate::sideInset, 0);
                    CCCheckableListTile::Options options;
                    options.title = model->rowAt(item).title;
                    options.subtitle = model->rowAt(item).subtitle;
                    const auto geometry = CCCheckableListTile::layout(
                        inner.size(), QSizeF(CCCheckListDelegate::avatarSize, CCCheckListDelegate::avatarSize),
                        CCCheckListDelegate::badgeSize({}), options, list->layoutDirection());
                    // What of it is shown: the list clips the row it holds half in view.
                    const QRect tick = geometry.check.translated(inner.topLeft()).toAlignedRect() & list->viewport()->rect();
                    EXPECT_FALSE(tick.intersects(over)) << options.title.toStdString() << "'s tick box at " << tick.y();
                }
                // Only at the end: elsewhere rows may pass behind the floating widget, as long as
                // their tick boxes keep clear of it.
                if (atEnd) EXPECT_LT(lastBottom, over.top()) << "the list's end lies under it";
            }
        }
    };
    const auto schedule = [&](ScheduleMessagesListScreenPage* page) {
        ASSERT_TRUE(waitFor([&] { return !page->isLoading() && !page->rowWidgets().isEmpty(); }));
        settle();
        QScrollArea* area = page->scrollArea();
        for (const bool atEnd : {false, true}) {
            SCOPED_TRACE(atEnd ? "at the list's end" : "at its top");
            area->verticalScrollBar()->setValue(atEnd ? area->verticalScrollBar()->maximum() : 0);
            settle();
            // Everything in this lambda is measured in the page's coordinates, including the part
            // of the viewport in view.
            const QRect fab(page->fab()->mapTo(page, QPoint(0, 0)), page->fab()->size());
            ASSERT_TRUE(page->fab()->isVisible());
            const QRect shown(area->viewport()->mapTo(page, QPoint(0, 0)), area->viewport()->size());
            int end = -1;
            for (QWidget* row : page->rowWidgets()) {
                // The point at the row's full height is the first pixel below it, which is why the
                // check at the end allows equality, unlike the one for the contacts.
                end = std::max(end, row->mapTo(page, QPoint(0, row->height())).y());
                for (QWidget* menu : row->findChildren<QWidget*>(QStringLiteral("deleteButton"))) {
                    // Cut to what the viewport shows. A "⋮" scrolled out of view leaves an empty
                    // rectangle, which meets nothing.
                    const QRect rect = QRect(menu->mapTo(page, QPoint(0, 0)), menu->size()) & shown;
                    EXPECT_FALSE(rect.intersects(fab)) << "a \"⋮\" at " << rect.y() << ", the button at " << fab.y();
                }
            }
            // A visible pager follows the rows and so marks the end in their place. With one page
            // the last card does.
            if (page->pager()->isVisible()) end = page->pager()->mapTo(page, QPoint(0, page->pager()->height())).y();
            if (atEnd) EXPECT_LE(end, fab.top()) << "the list's end lies under the button";
        }
    };

    {
        // The compact shell has to be checked before the desktop, as getting down to the desktop
        // shell takes it off the navigator.
        SCOPED_TRACE("compact");
        open(1);
        bulk(static_cast<MessagesContactsPage*>(shell->currentPage()));
    }
    // 25 schedules make three pages of ten, and 2 fit on one, so both kinds of list end are
    // covered.
    for (const int schedules : {25, 2}) {
        SCOPED_TRACE(testing::Message() << "compact, " << schedules << " schedules");
        scheduleTotal = schedules;
        // Leaves the schedule tab first, so that opening it fetches with the new total.
        open(3);
        open(2);
        schedule(static_cast<ScheduleMessagesListScreenPage*>(shell->currentPage()));
    }
    auto* desk = window.findChild<MorvikHomePage*>();
    ASSERT_TRUE(desk);
    // Pops until the desktop shell is on top. It also stops when pop() refuses, and the wait below
    // then reports the failure.
    while (nav->currentPage() != desk && nav->pop()) {}
    ASSERT_TRUE(waitFor([&] { return desk->isVisible(); }));
    {
        SCOPED_TRACE("desktop");
        desk->_onSelectTab(1);
        bulk(static_cast<MessagesContactsPage*>(desk->page(1)));
    }
    for (const int schedules : {25, 2}) {
        SCOPED_TRACE(testing::Message() << "desktop, " << schedules << " schedules");
        scheduleTotal = schedules;
        desk->_onSelectTab(2);
        auto* page = static_cast<ScheduleMessagesListScreenPage*>(desk->page(2));
        // The desktop shell isn't made to open the page anew here, so the new total is fetched by
        // an explicit reload.
        page->reload();
        schedule(page);
    }
}

TEST_P(CompactShellLayout, NoTabWidensTheWindow)
{
    const int width = GetParam().width();
    EXPECT_EQ(window.width(), width) << "the shells below hold the window wider";
    for (int tab : {1, 2, 3, 4, 5, 0}) {
        SCOPED_TRACE(testing::Message() << "tab " << tab);
        open(tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(window.width(), width) << "the window grew";
        // The width shows what happened, the minimum hints what the layout would insist on at the
        // next change, so both are checked.
        EXPECT_LE(window.minimumSizeHint().width(), width);
        EXPECT_LE(shell->currentPage()->minimumSizeHint().width(), width);
    }
}

// Opened wide, then narrowed: no tab keeps what it laid out at the wide size as its minimum.
TEST_P(CompactShellLayout, EveryTabLetsTheWindowNarrowToTheCompactWidth)
{
    // Each tab is widened, laid out and narrowed in turn. The sizes are fixed, so here the tested
    // size matters only for how the shell was first opened.
    for (int tab : {2, 0, 1, 3, 4, 5}) {
        SCOPED_TRACE(testing::Message() << "tab " << tab);
        window.resize(1280, 800);
        open(tab);
        window.resize(420, 860);
        // The same bounded passes as settle(): the old minimum goes only once the posted layout
        // requests have run.
        for (int pass = 0; pass < 4; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(window.width(), 420) << "held at " << window.width();
        EXPECT_LE(window.minimumSizeHint().width(), 420);
        // Reached only after the width check has already failed. It names the widgets whose
        // minimum is over 420, to show which one holds the window open.
        if (window.width() > 420) {
            for (QWidget* w : shell->currentPage()->findChildren<QWidget*>())
                if (w->isVisible() && w->minimumSizeHint().width() > 420)
                    ADD_FAILURE() << w->metaObject()->className() << " " << w->objectName().toStdString() << " min "
                                  << w->minimumSizeHint().width() << " min set " << w->minimumWidth();
        }
    }
}

TEST_P(CompactShellLayout, NeitherALongNamedListsComposerNorTheDesktopShellWidensTheWindow)
{
    const int width = GetParam().width();
    open(3);
    auto* lists = static_cast<ContactGroupsPage*>(shell->currentPage());
    ASSERT_FALSE(lists->shownRows().isEmpty());
    // The first list is the one answer() gives the long name. The click lands inside its row, near
    // the left.
    QTest::mouseClick(lists->shownRows().first(), Qt::LeftButton, {}, QPoint(60, 20));
    SendComposerPage* composer = nullptr;
    // The condition stores the composer as it finds it. The ASSERT matters, since the pointer is
    // used right below.
    ASSERT_TRUE(waitFor([&] { return (composer = window.findChild<SendComposerPage*>()) && composer->isVisible(); }));
    EXPECT_EQ(composer->titleText(), kLongName);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.width(), width) << "the composer's title grew the window";
    EXPECT_LE(composer->minimumSizeHint().width(), width);

    // The desktop shell alone at the size, every tab visited: the rail and a tab fit the window.
    auto* desk = window.findChild<MorvikHomePage*>();
    ASSERT_TRUE(desk);
    // Takes off the composer and the compact shell, so that the desktop shell alone sets the
    // window's minimum from here on.
    while (nav->currentPage() != desk && nav->pop()) {}
    ASSERT_TRUE(waitFor([&] { return desk->isVisible(); }));
    for (int tab = 0; tab < MorvikHomePage::kTabCount; ++tab) {
        SCOPED_TRACE(testing::Message() << "desktop tab " << tab);
        desk->_onSelectTab(tab);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        EXPECT_EQ(window.width(), width);
        // Checked tab by tab, because a page that has been visited can go on adding to the shell's
        // minimum.
        EXPECT_LE(window.minimumSizeHint().width(), width);
    }
}

// Pictures of every tab at the size, with long and Arabic names, under <build>/screenshots/.
TEST_P(CompactShellLayout, Screenshots)
{
    const QString dir = screenshots::outputDir();
    QDir().mkpath(dir);
    for (int tab = 0; tab < MobileDashboard::kTabCount; ++tab) {
        open(tab);
        QCoreApplication::processEvents();
        // The width and the tab are part of the name, as in CompactShell_w420_tab0.png, so the two
        // sizes don't overwrite each other. Only the saving is checked; the pictures are for
        // looking at.
        const QString file = QStringLiteral("%1/CompactShell_w%2_tab%3.png").arg(dir).arg(window.width()).arg(tab);
        EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
    }
}

// The width becomes the test's suffix, such as w420. Googletest wants these suffixes unique and
// made of letters, digits and underscores, so a further size of the same width needs another
// naming.
INSTANTIATE_TEST_SUITE_P(Sizes, CompactShellLayout, ::testing::Values(QSize(420, 860), QSize(1280, 800)),
                         [](const auto& info) { return QStringLiteral("w%1").arg(info.param.width()).toStdString(); });

} // namespace
