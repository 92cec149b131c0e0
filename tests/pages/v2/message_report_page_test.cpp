// The activity report against the recording server: the query in its order, the filters at Apply
// and Reset, paging by scrolling (with a failed load-more), failed reloads, and the CSV export with
// its page gathering, caps, outcomes and Retry. Screenshots of the table, the cards, the open filter
// panel and the empty report.
#include "pages/v2/message_report_page_list.h"
#include "platform/ordered_json.h"
#include "platform/overlay_host.h"
#include "platform/pull_to_refresh.h"
#include "support/await.h"
#include "support/fake_pickers.h"
#include "support/fake_stores.h"
#include "support/recording_http_server.h"
#include "support/screenshots.h"
#include "support/test_window.h"
#include "widgets/cc_drop_down.h"
#include "widgets/painted_rows.h"

#include <QAbstractButton>
#include <QFrame>
#include <QListView>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>

using testutil::waitFor;

namespace {

// The report backend: `rows` rows in all, served by page and page size, filtered by status; switches
// for refusals and odd replies.
struct ReportBackend {
    RecordingHttpServer server;
    int rows = 60;
    // Pages count from 1, so 0 switches this off.
    int failPage = 0;        // this page answers 500 (once, when failOnce)
    bool failOnce = false;
    int refuseStatus = 0;    // every request answers this status
    // Ignored while refuseStatus is set, because the handler tests that first. An empty array
    // counts as unset.
    QByteArray body;         // when set, every request answers it with 200

    // The handler reads the switches at each request, so a test can change them between two
    // requests. They are tried in the order refuseStatus, body, failPage; only then are rows
    // built. It captures this, so the backend must stay where it was constructed.
    ReportBackend()
    {
        server.setHandler([this](const RecordedRequest& r) {
            if (refuseStatus) return CannedResponse::json(refuseStatus, R"({"message":"Report service is down","error":"x"})");
            if (!body.isEmpty()) return CannedResponse::json(200, body);
            const int page = r.queryValue("page").toInt();
            const int size = r.queryValue("pageSize").toInt();
            if (page == failPage) {
                // Switched off before the reply goes out, so the next request for the same page
                // succeeds.
                if (failOnce) failPage = 0;
                return CannedResponse::json(500, "{}");
            }
            const QString status = r.queryValue("status");
            // Built in order: the export's columns follow the first record's keys.
            OrderedJson data = OrderedJson::array();
            // Counts matches over all rows, also those outside the page, so that the total
            // describes the whole filtered report. With 60 rows and status ERROR it ends at 20.
            int matching = 0;
            for (int i = 0; i < rows; ++i) {
                // Rows 0, 3, 6 and so on are ERROR, the other two thirds SENT.
                const QString rowStatus = i % 3 == 0 ? QStringLiteral("ERROR") : QStringLiteral("SENT");
                if (!status.isEmpty() && rowStatus != status) continue;
                ++matching;
                // Keeps one page of the matches, counted from 1: page 2 of size 25 keeps numbers
                // 26 to 50. The loop still runs on to complete the total.
                if (matching <= (page - 1) * size || matching > page * size) continue;
                OrderedJson row = OrderedJson::object();
                row.insert("messageId", QStringLiteral("m%1").arg(i));
                // The index is padded to four digits, so row 1 gets +971500001.
                row.insert("recipient", QStringLiteral("+97150%1").arg(i, 4, 10, QChar('0')));
                // Row 1 carries a comma, quotes and a line break, the characters that force
                // quoting in the CSV. It is a SENT row, so it survives the export test's status
                // filter.
                row.insert("message", i == 1 ? QStringLiteral("Hi, \"friend\"\nsee you") : QStringLiteral("Message %1").arg(i));
                row.insert("status", rowStatus);
                row.insert("messageType", "TEXT");
                // Present in each row so that the export can be seen to drop it.
                row.insert("tokenId", "tok-1");
                row.insert("createdAt", "2025-03-04T09:15:00Z");
                data.append(row);
            }
            OrderedJson reply = OrderedJson::object();
            reply.insert("total", matching);
            reply.insert("page", page);
            reply.insert("message", "ok");
            reply.insert("data", data);
            return CannedResponse::json(200, reply.toJson());
        });
        // Points the app's API calls at this server; it has to happen before a page is opened,
        // since opening one sends the first request.
        server.useAsApiBase();
    }
};

class MessageReportPageTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The token contains "+" and "&", which would change the query's meaning if they went out
        // unencoded.
        stores.signIn(QStringLiteral("inst-1"), QStringLiteral("tok+1&x"));
        window.resize(900, 640);
        new QVBoxLayout(&window);
        window.layout()->setContentsMargins(0, 0, 0, 0);
    }
    void TearDown() override
    {
        OverlayHost::of(&window)->hideCurrentSnackBar();
        // Deleted while the window still exists. If a test has deleted the page already, the
        // QPointer is null and the delete does nothing.
        delete page;
        WindowTest::TearDown();
    }
    MessageReportPageList& open(bool isMobile = false)
    {
        page = new MessageReportPageList(isMobile);
        window.layout()->addWidget(page);
        // Returns once the first reply has been handled, whether it led to rows, an empty report
        // or a failure. A test must therefore set the backend's switches before calling open().
        EXPECT_TRUE(waitFor([&] { return page->body() != MessageReportPageList::Body::Loading; }));
        return *page;
    }
    QString snackText()
    {
        auto* bar = OverlayHost::of(&window)->currentSnackBar();
        return bar ? bar->text() : QString();
    }
    void scrollToEnd()
    {
        // From the top, so that a list already at its end scrolls again; once the view has laid the
        // rows out (its layout runs on a later turn of the loop than the reply that brought them).
        QScrollBar* bar = page->listView()->verticalScrollBar();
        EXPECT_TRUE(waitFor([&] { return bar->maximum() > 0; })) << "the rows fill more than the list";
        bar->setValue(0);
        bar->setValue(bar->maximum());
    }
    // Refers to the server's live list, which grows with each request; a count to compare against
    // later has to be copied first.
    const QList<RecordedRequest>& requests() const { return backend.server.requests; }
    // Waits until the export has ended.
    bool exportEnds() { return waitFor([&] { return !page->exporting(); }); }

    ScopedFakeStores stores;
    ScopedFakePickers pickers;
    ReportBackend backend;
    QPointer<MessageReportPageList> page;
};

TEST_F(MessageReportPageTest, FirstLoadAsksPageOneWithTheCredentialsOnly)
{
    open();
    // Exactly one: opening the page must not ask twice.
    ASSERT_EQ(requests().size(), 1);
    const RecordedRequest& r = requests().first();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, "/api/message-reports");
    // In the backend's order, every value encoded ("+" and "&" included).
    EXPECT_EQ(r.rawQuery, "page=1&pageSize=25&instanceId=inst-1&tokenId=tok%2B1%26x");
    EXPECT_TRUE(r.header("Content-Type").isEmpty());
    EXPECT_TRUE(r.body.isEmpty());
    EXPECT_EQ(page->rows().size(), 25);
    EXPECT_EQ(page->total(), 60);
    EXPECT_EQ(page->body(), MessageReportPageList::Body::Rows);
}

TEST_F(MessageReportPageTest, FiltersGoOutAtApplyAndResetClearsThem)
{
    open();
    page->_toggleFilters();
    EXPECT_TRUE(page->filtersShown());
    // One date for each picker call below, start first and end second.
    pickers.pickers.dates = {QDate(2025, 3, 1), QDate(2025, 3, 31)};
    page->_selectDate(true);
    page->_selectDate(false);
    // The pickers answer later, so the end date is awaited before either text is read.
    ASSERT_TRUE(waitFor([&] { return !page->endDateText().isEmpty(); }));
    EXPECT_EQ(page->startDateText(), "Mar 1, 2025");
    // The picker offers 2020 to 2101 and opens on today while nothing is chosen.
    ASSERT_EQ(pickers.pickers.calls.size(), 2);
    EXPECT_EQ(pickers.pickers.calls[0].date.first, QDate(2020, 1, 1));
    EXPECT_EQ(pickers.pickers.calls[0].date.last, QDate(2101, 1, 1));
    EXPECT_EQ(pickers.pickers.calls[0].date.initial, QDate::currentDate());

    // Calls the drop-down's own callback, as a choice in its menu would, without opening the menu.
    page->statusDropDown()->options().onChanged("ERROR");
    page->typeDropDown()->options().onChanged("TEXT");
    EXPECT_EQ(page->statusDropDown()->shownText(), "ERROR");
    // Leaves time for an unwanted request to arrive; without the wait the count below would prove
    // nothing.
    QTest::qWait(50);
    EXPECT_EQ(requests().size(), 1) << "choosing a filter does not reload";

    page->_apply();
    ASSERT_TRUE(backend.server.waitForRequests(2));
    EXPECT_FALSE(page->filtersShown());
    EXPECT_EQ(requests()[1].rawQuery,
              "page=1&pageSize=25&instanceId=inst-1&tokenId=tok%2B1%26x&startDate=2025-03-01&endDate=2025-03-31"
              "&status=ERROR&messageType=TEXT");
    ASSERT_TRUE(waitFor([&] { return page->body() == MessageReportPageList::Body::Rows; }));
    // The backend filters by status only, so the dates and the type are checked through the query
    // and the 20 comes from ERROR alone.
    EXPECT_EQ(page->total(), 20);

    // Apply closed the panel; it is opened again so that the effect of Reset on it can be seen.
    page->_toggleFilters();
    page->_resetFilters();
    // Reset reloads by itself, without a further Apply.
    ASSERT_TRUE(backend.server.waitForRequests(3));
    EXPECT_TRUE(page->filtersShown()) << "the panel stays open on Reset";
    EXPECT_EQ(requests()[2].rawQuery, "page=1&pageSize=25&instanceId=inst-1&tokenId=tok%2B1%26x");
    EXPECT_EQ(page->startDateText(), "");
    EXPECT_EQ(page->statusDropDown()->shownText(), "Status · All");
    EXPECT_EQ(page->typeDropDown()->shownText(), "Type · All");
}

TEST_F(MessageReportPageTest, ScrollingLoadsTheRestAndAFailedPageIsAskedAgain)
{
    // Low enough that 25 rows overflow the list; otherwise there would be no scroll range to
    // trigger the next page.
    window.resize(900, 400);
    backend.failPage = 2;
    backend.failOnce = true;
    open();
    scrollToEnd();
    // The request is awaited first: before it goes out, loadingMore() could still be false and the
    // next wait would end too early.
    ASSERT_TRUE(backend.server.waitForRequests(2));
    ASSERT_TRUE(waitFor([&] { return !page->loadingMore(); }));
    EXPECT_EQ(page->rows().size(), 25) << "a failed load-more leaves the list";
    // The page number advances only on success, so the next scroll asks for page 2 again and no
    // rows are skipped.
    EXPECT_EQ(page->currentPage(), 1);
    EXPECT_TRUE(snackText().isEmpty()) << "and says nothing";

    // Page 2 brings 25 rows and page 3 the last 10 of 60.
    for (int expected : {50, 60}) {
        scrollToEnd();
        ASSERT_TRUE(waitFor([&] { return page->rows().size() == expected; })) << expected;
    }
    const int asked = int(requests().size());
    scrollToEnd();
    QTest::qWait(80);
    EXPECT_EQ(requests().size(), asked) << "every row is held: no further request";
    QStringList pages;
    for (const RecordedRequest& r : requests()) pages << r.queryValue("page");
    // The second "2" is the repeat after the failure; no page that succeeded is asked twice.
    EXPECT_EQ(pages, (QStringList{"1", "2", "2", "3"}));
}

TEST_F(MessageReportPageTest, APullReloadsTheFirstPageUntilItsReplyArrives)
{
    open();
    page->pullToRefresh()->refresh();
    EXPECT_TRUE(page->pullToRefresh()->isRefreshing());
    ASSERT_TRUE(backend.server.waitForRequests(2));
    EXPECT_EQ(requests()[1].queryValue("page"), "1");
    ASSERT_TRUE(waitFor([&] { return !page->pullToRefresh()->isRefreshing(); }));
    // The reply replaces the rows; appending them would give 50.
    EXPECT_EQ(page->rows().size(), 25);
}

TEST_F(MessageReportPageTest, AFirstPageThatFitsTheWindowStillLoadsTheRest)
{
    // So tall that 25 rows leave no scroll range. The page has to ask for the remaining 15 without
    // any scrolling.
    window.resize(900, 4000);
    backend.rows = 40;
    open();
    ASSERT_TRUE(waitFor([&] { return page->rows().size() == 40; }));
}

TEST_F(MessageReportPageTest, FailedReloadsSayWhyAndKeepTheRows)
{
    open();
    // Set after the first load, so the list already holds rows that a failure could wipe out.
    backend.refuseStatus = 503;
    page->_fetchData();
    ASSERT_TRUE(waitFor([&] { return !snackText().isEmpty(); }));
    EXPECT_EQ(snackText(), "Report service is down") << "a refusal shows the reply's message, never its error";
    EXPECT_EQ(page->rows().size(), 25);
    EXPECT_EQ(page->body(), MessageReportPageList::Body::Rows);

    // A total written as text is refused by the list's record.
    OverlayHost::of(&window)->hideCurrentSnackBar();
    // Must be cleared, since a refusal would win over the body set next.
    backend.refuseStatus = 0;
    backend.body = R"({"total":"57","data":[]})";
    page->_fetchData();
    ASSERT_TRUE(waitFor([&] { return snackText().startsWith("Error: "); }));
    // "tok" begins both the token's value and its parameter name, so neither may appear in the
    // error shown to the user.
    EXPECT_FALSE(snackText().contains("tok")) << snackText().toStdString();
    EXPECT_EQ(page->rows().size(), 25);
}

TEST_F(MessageReportPageTest, AFailedFirstLoadIsNoEmptyReportAndRetries)
{
    backend.refuseStatus = 500;
    backend.body = "{}";
    open();
    // Failed is kept apart from Empty: a refused request says nothing about whether there is any
    // activity.
    EXPECT_EQ(page->body(), MessageReportPageList::Body::Failed);
    auto* bar = OverlayHost::of(&window)->currentSnackBar();
    ASSERT_TRUE(bar && bar->actionButton());
    // The server recovers before the button is pressed, so the retry meets a valid reply with no
    // rows and ends in Empty.
    backend.refuseStatus = 0;
    backend.body = R"({"total":0,"data":[]})";
    bar->actionButton()->click();
    ASSERT_TRUE(waitFor([&] { return page->body() == MessageReportPageList::Body::Empty; }));
}

TEST_F(MessageReportPageTest, TableCellsFollowTheRow)
{
    ReportRow row;
    row.recipient = "+971501234567";
    // The bell character vanishes and leaves the space after it; the carriage return, line feed
    // and escape together become one space. That gives three words on a single line.
    row.message = QStringLiteral("مرحبا\u0007 بكم\r\n\u001bغدا");
    row.messageType = "TEXT";
    row.timestamp = "2025-03-04T15:30:00+04:00";
    row.status = "delivered";
    const auto cells = MessageReportPageList::tableCells(row);
    EXPECT_EQ(cells.recipient, "+971501234567");
    EXPECT_EQ(cells.message, QStringLiteral("مرحبا بكم غدا"));  // one line, no control characters
    EXPECT_EQ(cells.messageDirection, Qt::RightToLeft);
    EXPECT_EQ(cells.date, "Mar 4, 2025");
    // The 15:30 written in the timestamp, not the 11:30 it would be in UTC.
    EXPECT_EQ(cells.time, "3:30 PM");
}

class ReportExportTest : public MessageReportPageTest {
protected:
    QString path(const QString& name) { return dir.filePath(name); }
    // Gives an empty array when the file is missing or cannot be opened, so a comparison fails
    // instead of reading stale data.
    QByteArray file(const QString& name)
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Tells the two kinds of request apart by page size: the list asks for 25 rows, the export for
    // 100.
    QList<RecordedRequest> exportRequests() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : requests())
            if (r.queryValue("pageSize") == "100") out << r;
        return out;
    }
    QTemporaryDir dir;
};

TEST_F(ReportExportTest, GathersPagesOfAHundredWithTheFiltersChosenAtTheStart)
{
    // Of the indexes 0 to 249, 84 are divisible by 3 and so ERROR; 166 remain as SENT, which makes
    // one page of 100 and one of 66.
    backend.rows = 250;
    open();
    page->statusDropDown()->options().onChanged("SENT");  // chosen, not applied
    pickers.pickers.savePaths = {path("report.csv")};
    page->exportExcel();
    // Already true when the call returns, which is what lets the second call be turned away.
    EXPECT_TRUE(page->exporting());
    page->exportExcel();  // refused while one runs
    ASSERT_TRUE(exportEnds());

    const auto asked = exportRequests();
    ASSERT_EQ(asked.size(), 2);  // 166 SENT rows: pages of 100 until the total
    EXPECT_EQ(asked[0].rawQuery, "page=1&pageSize=100&instanceId=inst-1&tokenId=tok%2B1%26x&status=SENT");
    EXPECT_EQ(asked[1].queryValue("page"), "2");
    // The refused second call must not have opened a dialog of its own.
    ASSERT_EQ(pickers.pickers.calls.size(), 1);
    EXPECT_TRUE(pickers.pickers.calls[0].suggestedName.startsWith("MessageReport_"));
    EXPECT_TRUE(pickers.pickers.calls[0].suggestedName.endsWith(".csv"));
    EXPECT_EQ(pickers.pickers.calls[0].extensions, QStringList{"csv"});

    const QByteArray csv = file("report.csv");
    // This also cuts row 1 at its quoted line break, so only the header is taken from the split
    // and the rows are searched for in the whole text.
    const QList<QByteArray> lines = csv.split('\n');
    // The trailing carriage return is the first half of the CRLF ending, left over from splitting
    // at the line feed.
    EXPECT_EQ(lines[0], "messageId,recipient,message,status,messageType,createdAt\r") << "reply order, no tokenId";
    // Row 1 holds a comma, quotes and a line break: quoted with inner quotes doubled.
    EXPECT_TRUE(csv.contains("m1,+971500001,\"Hi, \"\"friend\"\"\nsee you\",SENT,TEXT,2025-03-04T09:15:00Z\r\n"));
    // CRLF stands between records and not after the last one.
    EXPECT_FALSE(csv.endsWith("\r\n"));
    // No UTF-8 byte order mark at the start.
    EXPECT_FALSE(csv.startsWith("\xEF\xBB\xBF"));
    EXPECT_FALSE(csv.contains("tok-1"));
    EXPECT_EQ(snackText(), "Exported 166 rows");
}

TEST_F(ReportExportTest, TheSaveDialogOpensOnThePressBeforeAnyPageIsAsked)
{
    backend.rows = 150;
    open();
    const int before = int(exportRequests().size());
    // Keeps the fake dialog open until release(), so the state during the choice can be examined.
    pickers.pickers.hold = true;
    pickers.pickers.savePaths = {path("report.csv")};
    page->exportExcel();
    // Nothing to wait for before the dialog: no key typed during the gathering can reach it.
    ASSERT_EQ(pickers.pickers.waiting(), 1);
    EXPECT_EQ(pickers.pickers.calls.value(0).operation, "saveFile");
    EXPECT_TRUE(page->exporting());
    // Gives a request that was queued too early the chance to go out before the count is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(exportRequests().size(), before) << "pages asked while the dialog is open";
    pickers.pickers.release();
    ASSERT_TRUE(exportEnds());
    // 150 rows need two pages, 100 and 50.
    EXPECT_EQ(exportRequests().size(), before + 2);
    EXPECT_EQ(snackText(), "Exported 150 rows");
}

TEST_F(ReportExportTest, OutcomesWithoutAFile)
{
    open();
    // Cancelling the save dialog asks for nothing, writes nothing and shows nothing.
    const int before = int(exportRequests().size());
    // No save path has been set, which the fake answers as a cancelled dialog.
    page->exportExcel();
    ASSERT_TRUE(exportEnds());
    EXPECT_EQ(pickers.pickers.calls.size(), 1);
    EXPECT_EQ(exportRequests().size(), before);
    EXPECT_TRUE(snackText().isEmpty());

    // An empty first page writes no file.
    backend.body = R"({"total":0,"data":[]})";
    pickers.pickers.savePaths = {path("empty.csv")};
    page->exportExcel();
    ASSERT_TRUE(exportEnds());
    EXPECT_EQ(snackText(), "No activity available to export");
    // The path was chosen before the first page was asked, so the file must be created only once
    // there are rows to write.
    EXPECT_FALSE(QFileInfo::exists(path("empty.csv")));

    // A reply without a total stops after its first page; a text total is parsed.
    for (const QByteArray& reply : {QByteArray(R"({"data":[{"a":1}]})"), QByteArray(R"({"total":"1","data":[{"a":1}]})")}) {
        // Taken again in each round, because the requests of the earlier rounds stay in the list.
        const int before = int(exportRequests().size());
        backend.body = reply;
        pickers.pickers.savePaths = {path("one.csv")};
        page->exportExcel();
        ASSERT_TRUE(exportEnds());
        EXPECT_EQ(exportRequests().size(), before + 1) << reply.constData();
        // The single key becomes the header and its value the only record, with no line ending
        // after it.
        EXPECT_EQ(file("one.csv"), "a\r\n1");
    }
}

TEST_F(ReportExportTest, FailuresShowRetryWhichStartsAgain)
{
    open();
    // The first is valid JSON whose data is an object instead of a list; the second cannot be
    // parsed at all.
    const QByteArray failures[] = {R"({"total":1,"data":{"a":1}})", "not json"};
    for (const QByteArray& reply : failures) {
        // Removes the previous round's message, so the one compared below comes from this export.
        OverlayHost::of(&window)->hideCurrentSnackBar();
        backend.body = reply;
        pickers.pickers.savePaths = {path("failed.csv")};
        page->exportExcel();
        ASSERT_TRUE(exportEnds());
        EXPECT_EQ(snackText(), "Failed to export activity") << reply.constData();
    }
    OverlayHost::of(&window)->hideCurrentSnackBar();
    // Needed for the Retry below: while a body is set, the handler sends it instead of building
    // the three rows.
    backend.body.clear();
    backend.refuseStatus = 502;
    pickers.pickers.savePaths = {path("failed.csv")};
    page->exportExcel();
    ASSERT_TRUE(exportEnds());
    auto* bar = OverlayHost::of(&window)->currentSnackBar();
    ASSERT_TRUE(bar && bar->actionButton());
    EXPECT_EQ(bar->actionButton()->text(), "Retry");

    backend.refuseStatus = 0;
    backend.rows = 3;
    // Retry starts at the save dialog again, so it needs a path of its own.
    pickers.pickers.savePaths = {path("again.csv")};
    bar->actionButton()->click();
    ASSERT_TRUE(waitFor([&] { return snackText() == "Exported 3 rows"; }));

    // A file that cannot be written is a failure too, and the system's reason is named.
    pickers.pickers.savePaths = {path("missing/dir/x.csv")};
    page->exportExcel();
    ASSERT_TRUE(exportEnds());
    // Built with strerror() so that the expected text matches the wording the system uses in its
    // current language.
    EXPECT_EQ(snackText(), "Failed to export activity: " + QString::fromLocal8Bit(strerror(ENOENT)));
}

TEST_F(ReportExportTest, TheSaveDialogOpensInDocumentsAndThenWhereTheLastExportWent)
{
    backend.rows = 2;
    open();
    // Created by the test, since the export would not create the folder itself.
    QDir(dir.path()).mkpath("later");
    // Two paths for three exports: of the third, only the folder its dialog starts in is checked.
    pickers.pickers.savePaths = {path("later/first.csv"), path("later/second.csv")};
    page->exportExcel();
    ASSERT_TRUE(exportEnds());
    page->exportExcel();
    ASSERT_TRUE(exportEnds());
    // A remembered folder that has gone since falls back to documents as well.
    QDir(path("later")).removeRecursively();
    page->exportExcel();
    ASSERT_TRUE(exportEnds());

    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_EQ(pickers.pickers.calls.size(), 3);
    // A machine without a documents folder is expected to fall back to the home folder.
    EXPECT_EQ(pickers.pickers.calls[0].startFolder, QFileInfo(documents).isDir() ? documents : QDir::homePath());
    // The process's working directory would be an arbitrary place to offer.
    EXPECT_NE(pickers.pickers.calls[0].startFolder, QDir::currentPath());
    EXPECT_EQ(pickers.pickers.calls[1].startFolder, path("later"));
    EXPECT_EQ(pickers.pickers.calls[2].startFolder, pickers.pickers.calls[0].startFolder);
}

// --- pictures ---

void saveShot(QWidget* widget, const QString& name)
{
    // Saving a pixmap does not create missing folders, so the output folder is made first.
    QDir().mkpath(screenshots::outputDir());
    widget->grab().save(screenshots::outputDir() + "/" + name + ".png");
}

TEST_F(MessageReportPageTest, Screenshots)
{
    window.resize(980, 640);
    open();
    // Gives the list time to lay out and paint its rows before the picture is taken.
    QTest::qWait(50);
    saveShot(&window, "ReportTable");
    page->_toggleFilters();
    // Only the start date is chosen, so the picture shows one filled and one empty date field.
    pickers.pickers.dates = {QDate(2025, 3, 1)};
    page->_selectDate(true);
    page->statusDropDown()->options().onChanged("ERROR");
    QTest::qWait(50);
    saveShot(&window, "ReportFilters");
    // Removed before the next open(), or the window's layout would hold two pages. The QPointer
    // turns null until open() sets it again.
    delete page;

    window.resize(412, 800);
    // A narrow window together with the mobile flag gives the cards instead of the table.
    open(true);
    QTest::qWait(50);
    saveShot(&window, "ReportCards");
    delete page;

    backend.body = R"({"total":0,"data":[]})";
    // This last page is left for TearDown() to delete.
    open(true);
    QTest::qWait(50);
    saveShot(&window, "ReportEmpty");
}

} // namespace
