// The contacts page against the recording server: the query with search and sort, the counter of
// the backend's total, paging, strict rows, stable avatar tones, and the export (search taken at
// its start, never the sort, the fixed header, the page cap). Screenshots with data and empty.
#include "pages/v2/contacts_list_page.h"
#include "pages/v2/list_export.h"
#include "platform/ordered_json.h"
#include "platform/overlay_host.h"
#include "support/await.h"
#include "support/fake_pickers.h"
#include "support/fake_stores.h"
#include "support/recording_http_server.h"
#include "support/screenshots.h"
#include "support/test_window.h"
#include "widgets/circle_icon_button.h"
#include "widgets/cc_background.h"
#include "widgets/cc_chip.h"
#include "widgets/cc_data_viz.h"
#include "widgets/cc_search_field.h"
#include "widgets/cc_snack.h"
#include "widgets/painted_rows.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using testutil::waitFor;

namespace {

// `count` contacts; those whose name holds strSearch (case-blind) match; pages by page and size.
struct ContactsBackend {
    RecordingHttpServer server;
    int count = 40;
    bool withTotal = true;
    int onePerPage = 0;  // when set: every page holds one contact and the total says this many
    QByteArray body;     // when set, every request answers it

    // The handler works out each reply afresh from the fields, so a test can change them between
    // requests. It holds a pointer to this object, which must not move.
    ContactsBackend()
    {
        server.setHandler([this](const RecordedRequest& r) {
            // A fixed body goes out for every page and search alike, so the paging fields have no
            // effect until it is cleared.
            if (!body.isEmpty()) return CannedResponse::json(200, body);
            const int page = r.queryValue("page").toInt();
            const int size = onePerPage ? 1 : r.queryValue("pageSize").toInt();
            const QString search = r.queryValue("strSearch");
            OrderedJson data = OrderedJson::array();
            int matching = 0;
            for (int i = 0; i < (onePerPage ? onePerPage : count); ++i) {
                // Contact 0 has a comma and quotes in its name, which a CSV file has to escape,
                // and it does not match a search for "Contact".
                const QString name = i == 0 ? QStringLiteral("ليلى, \"الأولى\"") : QStringLiteral("Contact %1").arg(i);
                if (!search.isEmpty() && !name.contains(search, Qt::CaseInsensitive)) continue;
                // Counted before the page is cut out, so the total covers the matches on the other
                // pages too.
                ++matching;
                // Pages start at 1. With a size of 25, page 2 skips matches 1 to 25 and those
                // above 50.
                if (matching <= (page - 1) * size || matching > page * size) continue;
                OrderedJson row = OrderedJson::object();
                row.insert("name", name);
                row.insert("username", QStringLiteral("+97150%1").arg(i, 4, 10, QChar('0')));
                // Odd contacts have a short name and even ones a null, so both forms pass through
                // the rows and the export.
                row.insert("shortName", i % 2 ? OrderedJson(QStringLiteral("C%1").arg(i)) : OrderedJson());
                row.insert("tokenId", "tok-1");
                data.append(row);
            }
            OrderedJson reply = OrderedJson::object();
            if (withTotal) reply.insert("total", onePerPage ? onePerPage : matching);
            reply.insert("data", data);
            return CannedResponse::json(200, reply.toJson());
        });
        server.useAsApiBase();
    }
};

class ContactsListPageTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        stores.signIn(QStringLiteral("inst-1"), QStringLiteral("tok-1"));
        window.resize(412, 700);
        // A layout built with a widget as its parent installs itself there, which is why
        // window.layout() works from the next line on.
        new QVBoxLayout(&window);
        window.layout()->setContentsMargins(0, 0, 0, 0);
    }
    void TearDown() override
    {
        OverlayHost::of(&window)->hideCurrentSnackBar();
        // Deleting is harmless when no page was opened, as the guarded pointer is null then.
        delete page;
        WindowTest::TearDown();
    }
    ContactsListPage& open()
    {
        page = new ContactsListPage(true);
        window.layout()->addWidget(page);
        EXPECT_TRUE(settled());
        return *page;
    }
    // True at once if no load is under way, so it has to be called after the load in question has
    // begun.
    bool settled() { return waitFor([&] { return page->body() != ContactsListPage::Body::Loading; }); }
    QString snackText()
    {
        auto* bar = OverlayHost::of(&window)->currentSnackBar();
        return bar ? bar->text() : QString();
    }
    // Sends one key at a time, and each key starts its own search: "Co" makes two requests, for
    // "C" and for "Co".
    void type(const QString& text)
    {
        QLineEdit* input = page->searchField()->controller();
        input->setFocus();
        QTest::keyClicks(input, text);
    }
    const QList<RecordedRequest>& requests() const { return backend.server.requests; }

    ScopedFakeStores stores;
    ScopedFakePickers pickers;
    ContactsBackend backend;
    QPointer<ContactsListPage> page;
};

TEST_F(ContactsListPageTest, FirstPageSortsByNameAndTheCounterShowsTheTotal)
{
    backend.count = 57;
    open();
    ASSERT_EQ(requests().size(), 1);
    EXPECT_EQ(requests()[0].path, "/api/all-contacts");
    // The whole query is compared, so the order of the parameters is fixed as well, and without a
    // search there is no strSearch in it.
    EXPECT_EQ(requests()[0].rawQuery, "page=1&pageSize=25&instanceId=inst-1&tokenId=tok-1&sort=name&order=asc");
    EXPECT_TRUE(requests()[0].header("Content-Type").isEmpty());
    EXPECT_EQ(page->contacts().size(), 25);
    EXPECT_EQ(page->total(), 57);
    EXPECT_EQ(page->counter()->options().value, 57) << "the backend's total, not the rows held";
}

TEST_F(ContactsListPageTest, EveryKeystrokeSearchesAndEveryChipSorts)
{
    open();
    type("Co");
    ASSERT_TRUE(backend.server.waitForRequests(3));
    EXPECT_EQ(requests()[1].queryValue("strSearch"), "C");
    EXPECT_EQ(requests()[2].rawQuery, "page=1&pageSize=25&instanceId=inst-1&tokenId=tok-1&strSearch=Co&sort=name&order=asc");
    ASSERT_TRUE(settled());
    // Forty contacts less contact 0, whose Arabic name holds no "Co".
    EXPECT_EQ(page->total(), 39);

    // The chips in order are name up, name down, username up, username down. Chip 1 appears twice
    // because a click on the chip already selected must send a request too.
    const struct {
        int chip;
        const char* sort;
        const char* order;
    } chips[] = {{3, "username", "desc"}, {2, "username", "asc"}, {1, "name", "desc"}, {1, "name", "desc"}, {0, "name", "asc"}};
    for (const auto& c : chips) {
        const int before = int(requests().size());
        page->sortChips().at(c.chip)->click();
        ASSERT_TRUE(backend.server.waitForRequests(before + 1)) << c.chip;
        EXPECT_EQ(requests().last().queryValue("sort"), c.sort);
        EXPECT_EQ(requests().last().queryValue("order"), c.order);
        EXPECT_EQ(requests().last().queryValue("strSearch"), "Co") << "the search stays";
        EXPECT_TRUE(page->sortChips().at(c.chip)->options().selected);
    }

    // Blanks only are sent as typed; clearing sends no search at all.
    page->searchField()->controller()->clear();
    type("  ");
    ASSERT_TRUE(waitFor([&] { return requests().last().queryValue("strSearch") == "  "; }));
    ASSERT_TRUE(settled());
    // The blanks are not trimmed, and no name holds two in a row, so nothing matches.
    EXPECT_EQ(page->body(), ContactsListPage::Body::NoResults);
    const int before = int(requests().size());
    page->clearSearchButton()->click();
    ASSERT_TRUE(backend.server.waitForRequests(before + 1));
    // The parameter has to be absent, not merely empty.
    EXPECT_FALSE(requests().last().queryNames().contains("strSearch"));
    EXPECT_EQ(page->searchField()->controller()->text(), "");
    ASSERT_TRUE(settled());
    EXPECT_EQ(page->body(), ContactsListPage::Body::Rows);
}

TEST_F(ContactsListPageTest, ScrollingLoadsTheRestAndAMissingTotalStopsAtPageOne)
{
    open();
    QScrollBar* bar = page->listView()->verticalScrollBar();
    // The view lays its rows out on a later turn: scroll only once there is a range to scroll.
    const auto toEnd = [&] {
        ASSERT_TRUE(waitFor([&] { return bar->maximum() > 0; }));
        // Going to the top first makes the next line a real change of value. Set to the end while
        // already there, the bar would signal nothing.
        bar->setValue(0);
        bar->setValue(bar->maximum());
    };
    toEnd();
    ASSERT_TRUE(waitFor([&] { return page->contacts().size() == 40; }));
    EXPECT_EQ(requests().last().queryValue("page"), "2");
    // All 40 contacts are held and the total is 40, so reaching the end again must not ask for a
    // third page.
    toEnd();
    QTest::qWait(60);
    EXPECT_EQ(requests().size(), 2);

    backend.withTotal = false;
    page->_fetchData();
    ASSERT_TRUE(waitFor([&] { return requests().size() == 3 && page->body() == ContactsListPage::Body::Rows; }));
    // A missing total counts as 0, which the rows held already exceed, so scrolling has nothing
    // more to fetch.
    EXPECT_EQ(page->total(), 0);
    EXPECT_EQ(page->counter()->options().value, 0);
    toEnd();
    QTest::qWait(60);
    EXPECT_EQ(requests().size(), 3) << "no total: no further page";
}

TEST_F(ContactsListPageTest, RepliesTheRowsRefuseFailThePage)
{
    open();
    // The total is read leniently: "57" counts as 57, and "many" as 0 without failing. The rows
    // are strict: a number as short name, an object in place of the list, a bare string as row or
    // no data at all each fail the page.
    const struct {
        QByteArray body;
        qint64 total;
        bool ok;
    } cases[] = {
        {R"({"total":"57","data":[{"name":"A"}]})", 57, true},
        {R"({"total":"many","data":[]})", 0, true},
        {R"({"total":3,"data":[{"name":"A","shortName":4}]})", 0, false},
        {R"({"total":3,"data":{"name":"A"}})", 0, false},
        {R"({"total":3,"data":["A"]})", 0, false},
        {R"({"total":3})", 0, false},
    };
    for (const auto& c : cases) {
        // Clears the bar of the case before, whose "Error: " text would otherwise satisfy this
        // one.
        OverlayHost::of(&window)->hideCurrentSnackBar();
        backend.body = c.body;
        page->_fetchData();
        ASSERT_TRUE(settled());
        if (c.ok) {
            EXPECT_EQ(page->total(), c.total) << c.body.constData();
        } else {
            ASSERT_TRUE(waitFor([&] { return snackText().startsWith("Error: "); })) << c.body.constData();
        }
    }
}

TEST_F(ContactsListPageTest, TheCounterSaysNoNumberUntilAPageHasCome)
{
    // While the first page loads, and after it failed, the counter shows a dash, never a 0.
    backend.body = R"({"total":3,"data":{"name":"A"}})";
    // Built without open(), which would wait for the end of the load; the dash has to be seen
    // while the page is still loading.
    page = new ContactsListPage(true);
    window.layout()->addWidget(page);
    EXPECT_EQ(page->body(), ContactsListPage::Body::Loading);
    EXPECT_EQ(page->counter()->text(), "\u2014");
    ASSERT_TRUE(settled());
    EXPECT_EQ(page->body(), ContactsListPage::Body::Failed);
    EXPECT_EQ(page->counter()->text(), "\u2014");
    EXPECT_EQ(page->counter()->accessibleName(), "\u2014");
    // A good page brings the number; a failed reload after it keeps it.
    backend.body.clear();
    backend.count = 3;
    page->_fetchData();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(page->counter()->options().known);
    EXPECT_EQ(page->counter()->options().value, 3);
    // There is a total but no data, so the page fails. The 3 it names must not be what keeps the
    // counter right: that number was already known.
    backend.body = R"({"total":3})";
    page->_fetchData();
    ASSERT_TRUE(settled());
    EXPECT_EQ(page->counter()->options().value, 3);
    EXPECT_TRUE(page->counter()->options().known);
}

TEST_F(ContactsListPageTest, AvatarTonesAreStableAndShared)
{
    const QColor empty = ContactsListPage::toneFor("");
    const QList<QColor> tones = ContactsListPage::avatarTones();
    EXPECT_EQ(tones.size(), 8);
    EXPECT_TRUE(tones.contains(empty));
    QSet<QRgb> seen;
    // Spread is asked for, not a perfect share: 64 usernames must reach at least 6 of the 8 tones.
    for (int i = 0; i < 64; ++i) seen.insert(ContactsListPage::toneFor(QStringLiteral("+97150%1").arg(i)).rgb());
    EXPECT_GE(seen.size(), 6) << "usernames spread over the tones";
    // Pinned: the same tone for a username on every run and every machine (a per-process hash would
    // change them from run to run).
    EXPECT_EQ(ContactsListPage::toneFor("+971501234567").name(), "#d2a23c");
    EXPECT_EQ(ContactsListPage::toneFor("").name(), "#b07a1e");
}

class ContactsExportTest : public ContactsListPageTest {
protected:
    // A file that cannot be opened reads as empty, so an export that wrote nothing fails the
    // comparison of its content.
    QByteArray file(const QString& name)
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The list asks for 25 rows a page and the export for 100, so the page size tells their
    // requests apart.
    QList<RecordedRequest> exportRequests() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : requests())
            if (r.queryValue("pageSize") == "100") out << r;
        return out;
    }
    QTemporaryDir dir;
};

TEST_F(ContactsExportTest, ExportsTheSearchInTheBackendsOrderWithTheFixedHeader)
{
    // Of 150 contacts, 61 hold "Contact 1": number 1, the ten from 10 to 19 and the fifty from 100
    // to 149.
    backend.count = 150;
    open();
    // A sort other than the default is chosen on purpose: the export query below must carry the
    // search but no sort or order.
    page->sortChips().at(3)->click();
    type("Contact 1");
    // The export takes the search as it stands when it starts, so the typed text must have reached
    // the page first.
    ASSERT_TRUE(waitFor([&] { return page->searchQuery() == "Contact 1"; }));
    pickers.pickers.savePaths = {dir.filePath("contacts.csv")};
    page->exportExcel();
    ASSERT_TRUE(waitFor([&] { return !page->exporting(); }));

    const auto asked = exportRequests();
    ASSERT_EQ(asked.size(), 1);  // 61 matches: one page reaches the total
    EXPECT_EQ(asked[0].rawQuery, "page=1&pageSize=100&instanceId=inst-1&tokenId=tok-1&strSearch=Contact%201");
    EXPECT_TRUE(pickers.pickers.calls[0].suggestedName.startsWith("Contacts_"));
    const QByteArray csv = file("contacts.csv");
    // Contact 10 has a null short name, which leaves an empty field between the two commas. The
    // lines end in CR LF.
    EXPECT_TRUE(csv.startsWith("Name,Short Name,Phone\r\nContact 1,C1,+971500001\r\nContact 10,,+971500010\r\n"))
        << csv.left(120).constData();
    EXPECT_FALSE(csv.contains("tok-1"));
    EXPECT_EQ(snackText(), "Exported 61 contacts");
}

TEST_F(ContactsExportTest, StopsAtTheFiveHundredthPageAndOtherOutcomes)
{
    // With one contact a page, 600 contacts would need 600 requests, so the cap of 500 pages is
    // reached with little data.
    backend.onePerPage = 600;
    open();
    pickers.pickers.savePaths = {dir.filePath("capped.csv")};
    page->exportExcel();
    // Five hundred requests one after another need a longer limit than the usual wait.
    ASSERT_TRUE(waitFor([&] { return !page->exporting(); }, 30000));
    EXPECT_EQ(exportRequests().size(), 500);
    // The file holds 500 of 600: it says so, and not in the green of a success.
    EXPECT_EQ(snackText(), "Exported the first 500 of 600 contacts");
    auto* capped = OverlayHost::of(&window)->currentSnackBar();
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->bar().background, ccSnackBar(QString(), SnackTone::Neutral).background);

    backend.body = R"({"total":0,"data":[]})";
    pickers.pickers.savePaths = {dir.filePath("empty.csv")};
    page->exportExcel();
    ASSERT_TRUE(waitFor([&] { return !page->exporting(); }));
    EXPECT_EQ(snackText(), "No contacts available to export");

    // The data is a string, so the export fails as the list would. It then offers a retry, unlike
    // the empty result above, which is no failure.
    backend.body = R"({"total":1,"data":"x"})";
    pickers.pickers.savePaths = {dir.filePath("failed.csv")};
    page->exportExcel();
    ASSERT_TRUE(waitFor([&] { return !page->exporting(); }));
    EXPECT_EQ(snackText(), "Failed to export contacts");
    auto* bar = OverlayHost::of(&window)->currentSnackBar();
    ASSERT_TRUE(bar && bar->actionButton());
    EXPECT_EQ(bar->actionButton()->text(), "Retry");
}

TEST(ListExportText, SaysWhenThePageCapCutTheFile)
{
    const auto gathered = [](qsizetype records, qint64 total, bool capped) {
        ListExport::Gathered g;
        // Round brackets make a list of that many default records. Their content does not matter,
        // since the message is built from the counts.
        g.records = QList<OrderedJson>(records);
        g.total = total;
        g.capped = capped;
        return g;
    };
    // The words bring their own leading blank. Whether the cap was hit decides the wording, not a
    // gap between the counts: 61 of 70 without the cap is still a plain "Exported 61 contacts".
    const struct {
        ListExport::Gathered gathered;
        const char* word;
        const char* text;
    } cases[] = {
        {gathered(50000, 50077, true), " contacts", "Exported the first 50,000 of 50,077 contacts"},
        {gathered(200000, 1234567, true), " rows", "Exported the first 200,000 of 1,234,567 rows"},
        {gathered(1234, 1234, false), " rows", "Exported 1,234 rows"},
        // The backend ran out of pages before its count: the file holds all there was.
        {gathered(61, 70, false), " contacts", "Exported 61 contacts"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListExport::exportedText(c.gathered, QString::fromUtf8(c.word)), QString::fromUtf8(c.text)) << c.text;
}

TEST_F(ContactsExportTest, TheSearchKeepsItsTextUnselectedThroughAnExport)
{
    open();
    type("Contact 1");
    ASSERT_TRUE(waitFor([&] { return page->searchQuery() == "Contact 1"; }));
    QLineEdit* search = page->searchField()->controller();
    ASSERT_TRUE(search->hasFocus());
    pickers.pickers.savePaths = {dir.filePath("contacts.csv")};
    // Pressed with the mouse: the busy button must not hand the focus on as Tab would (which
    // selects the whole search text).
    QTest::mouseClick(page->exportButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !page->exporting(); }));
    // Of the default 40 contacts, number 1 and the ten from 10 to 19 match.
    EXPECT_EQ(snackText(), "Exported 11 contacts");
    EXPECT_FALSE(search->hasSelectedText()) << search->selectedText().toStdString();
    EXPECT_EQ(search->text(), "Contact 1");
}

// Creates the output folder if needed and then saves what the widget paints, so it works without a
// window manager's help.
void saveShot(QWidget* widget, const QString& name)
{
    QDir().mkpath(screenshots::outputDir());
    widget->grab().save(screenshots::outputDir() + "/" + name + ".png");
}

TEST_F(ContactsListPageTest, RowsOverTheirCopyOfThePageBackgroundLookAsOverThePageItself)
{
    // Hosted as the settings hub hosts it: on the page background, which the list then paints itself.
    page = new ContactsListPage(true);
    auto* background = new CommandCenterBackground(page);
    window.layout()->addWidget(background);
    ASSERT_TRUE(settled());
    page->listView()->verticalScrollBar()->setValue(37);
    // What the scroll asks for (rows coming into view, the next page) lands before either look.
    QImage drawn;
    // Waits until two looks in a row are equal. The exchange stores the new picture and returns
    // the one before; at the first turn that is a null image, so at least two are taken.
    ASSERT_TRUE(waitFor([&] {
        const QImage now = background->grab().toImage();
        return std::exchange(drawn, now) == now;
    }));
    // Without a backdrop the list no longer paints its own copy and the page's background shows
    // through. The picture must stay the same to the pixel.
    page->listView()->setBackdrop(nullptr, {});
    EXPECT_EQ(drawn, background->grab().toImage());
}

TEST_F(ContactsListPageTest, Screenshots)
{
    open();
    QTest::qWait(50);
    saveShot(&window, "ContactsList");
    // No contact's name holds "zzz", so the second picture shows the view for a search without
    // results.
    type("zzz");
    ASSERT_TRUE(waitFor([&] { return page->body() == ContactsListPage::Body::NoResults; }));
    QTest::qWait(50);
    saveShot(&window, "ContactsNoResults");
}

} // namespace
