// The report and contacts roads against the local backend: the report filtered to ERROR rows and
// exported, the contacts searched and exported; each file compared with what the backend holds.
#include "api/direct_request.h"
#include "pages/v2/contacts_list_page.h"
#include "pages/v2/message_report_page_list.h"
#include "platform/ordered_json.h"
#include "support/await.h"
#include "support/dev_backend.h"
#include "support/fake_pickers.h"
#include "support/fake_stores.h"
#include "support/test_window.h"
#include "widgets/cc_drop_down.h"
#include "widgets/cc_search_field.h"

#include <QFile>
#include <QFrame>
#include <QListView>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using testutil::await;
using testutil::waitFor;

namespace {

// Puts a real page into the test window, drives it through its own methods and compares the file
// it writes with records fetched separately from the same backend. SetUp starts the backend and
// signs in before a test builds its page, so the page's first load already has a server and a
// login. Each test waits for rows, narrows them, fetches the expected records with held(), then
// exports into the temporary directory and compares line by line, which makes the order of the
// records matter too.
class ReportContactsRoad : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // A fatal failure here makes GoogleTest skip the test body, so no page is built without a
        // backend.
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        backend.useAsApiBase();
        stores.signIn(backend.instanceId(), backend.token());
        new QVBoxLayout(&window);
    }
    // Every record the backend holds for the query, asked directly in pages of 100.
    QList<OrderedJson> held(const QString& path, const QueryItems& query)
    {
        QList<OrderedJson> out;
        // The bound ends the loop even if the backend never sends an empty page. With 250 records,
        // pages 1 to 3 give 100, 100 and 50, and page 4 is empty and stops it. A missing reply or
        // an unreadable body also stops it, and what was gathered so far is returned.
        for (int page = 1; page < 100; ++page) {
            const LoginRecord login{backend.instanceId(), backend.token()};
            const DirectReply reply = await(DirectRequest::get(login, path, [&](const LoginRecord& l) {
                return QueryItems{{"page", QString::number(page)}, {"pageSize", "100"}, {"instanceId", l.instanceId},
                                  {"tokenId", l.tokenId}} + query;
            }));
            if (!reply.response) break;
            const auto body = OrderedJson::parse(reply.response->body);
            const OrderedJson* value = body ? body->find(u"data") : nullptr;
            const OrderedJson::Array* data = value ? value->asArray() : nullptr;
            if (!data || data->empty()) break;
            out.append(QList<OrderedJson>(data->begin(), data->end()));
        }
        return out;
    }
    QList<QByteArray> lines(const QString& file)
    {
        QFile f(file);
        // EXPECT, because ASSERT cannot be used in a function that returns a value. An unopened
        // file then gives one empty line, which the callers' size checks reject.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        // Splitting at "\n" leaves the "\r" on a line, and a newline at the end of the file would
        // add an empty last entry to the count.
        return f.readAll().split('\n');
    }

    ScopedFakeStores stores;
    ScopedFakePickers pickers;
    DevBackend backend;
    QTemporaryDir dir;
};

TEST_F(ReportContactsRoad, ErrorRowsOfTheReportAreExported)
{
    auto* page = new MessageReportPageList(false);
    window.layout()->addWidget(page);
    ASSERT_TRUE(waitFor([&] { return page->body() == MessageReportPageList::Body::Rows; }));

    page->_toggleFilters();
    page->statusDropDown()->options().onChanged("ERROR");
    page->_apply();
    ASSERT_TRUE(waitFor([&] { return page->body() == MessageReportPageList::Body::Rows; }));
    for (const ReportRow& row : page->rows()) EXPECT_EQ(row.status, "ERROR");

    const QList<OrderedJson> errors = held("message-reports", {{"status", "ERROR"}});
    // Without a record, first() below would have nothing to return and the export check would
    // prove nothing.
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_EQ(page->total(), errors.size());

    // The answer of the faked save dialog has to be in place before the export asks for a path.
    pickers.pickers.savePaths = {dir.filePath("errors.csv")};
    page->exportExcel();
    ASSERT_TRUE(waitFor([&] { return !page->exporting(); }, 15000));
    const QList<QByteArray> file = lines(dir.filePath("errors.csv"));
    ASSERT_EQ(file.size(), errors.size() + 1);
    // The header is the first record's keys without tokenId; each line holds its record's id.
    QStringList keys = errors.first().keys();
    keys.removeAll("tokenId");
    EXPECT_EQ(QString::fromUtf8(file.first()).trimmed(), keys.join(','));
    for (qsizetype i = 0; i < errors.size(); ++i)
        EXPECT_TRUE(file[i + 1].startsWith(errors[i].find(u"messageId")->textForm().toUtf8() + ',')) << i;
    delete page;
}

TEST_F(ReportContactsRoad, SearchedContactsAreExported)
{
    auto* page = new ContactsListPage(true);
    window.layout()->addWidget(page);
    ASSERT_TRUE(waitFor([&] { return page->body() == ContactsListPage::Body::Rows; }));
    page->searchField()->controller()->setFocus();
    QTest::keyClicks(page->searchField()->controller(), "a");
    // Both halves are needed: the old rows are still shown before the query is taken, and the
    // query can be set while its reply is outstanding.
    ASSERT_TRUE(waitFor([&] { return page->searchQuery() == "a" && page->body() != ContactsListPage::Body::Loading; }));

    const QList<OrderedJson> found = held("all-contacts", {{"strSearch", "a"}});
    ASSERT_FALSE(found.isEmpty());
    EXPECT_EQ(page->total(), found.size());

    pickers.pickers.savePaths = {dir.filePath("contacts.csv")};
    page->exportExcel();
    ASSERT_TRUE(waitFor([&] { return !page->exporting(); }, 15000));
    const QList<QByteArray> file = lines(dir.filePath("contacts.csv"));
    ASSERT_EQ(file.size(), found.size() + 1);
    // Compared untrimmed, so this also pins the CRLF line ending.
    EXPECT_EQ(file.first(), "Name,Short Name,Phone\r");
    // The username is the last column. The comma before it keeps "123" from matching a line that
    // ends in ",9123".
    for (qsizetype i = 0; i < found.size(); ++i)
        EXPECT_TRUE(file[i + 1].trimmed().endsWith(',' + found[i].find(u"username")->textForm().toUtf8())) << i;
    delete page;
}

} // namespace
