// The three operations with results of their own: the paged fetch of the server contacts, the
// WhatsApp groups (rows, nothing or a failure), and the multipart upload of a scheduled message
// (a flag).
#include "api/api_service.h"
#include "platform/app_config.h"
#include "support/await.h"
#include "support/fake_stores.h"
#include "support/multipart_parser.h"
#include "support/recording_http_server.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testutil::await;

namespace {

// Starts each test signed in, with the recording server as the API base. The token holds a "+" on
// purpose: in a query it must appear as %2B, in a multipart field as it is.
class OwnResultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.useAsApiBase();
        stores.signIn(QStringLiteral("inst1"), QStringLiteral("t+k"));
    }
    // Points the API at a port where nobody listens, for the lost-connection cases. It stays so
    // until server.useAsApiBase() is called again.
    void useClosedPort() { AppConfig::setApiBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(RecordingHttpServer::closedPort()))); }

    ScopedFakeStores stores;
    RecordingHttpServer server;
};

// A backend holding `held` contacts that answers each page with the next rows (as many as asked,
// or as many as `pageRows` gives for that page) and the given "total" JSON (none when empty).
struct ContactsBackend {
    int held = 0;
    // Raw JSON put into the reply as it stands, so a case can send the number 250 as well as the
    // text "250" in quotes.
    QByteArray total;
    QList<int> pageRows;
    int refuseFromPage = 0;  // this page and later are answered 500
    // How many contacts have been handed out so far. Pages continue from here and not from page ×
    // size, so a page with more rows than asked shifts all that follow.
    int cursor = 0;

    // Answers one page and moves the cursor on, so a backend serves a single run through the
    // contacts. The usernames are the running index, which lets a test see a gap, a repeat or a
    // change of order.
    CannedResponse operator()(const RecordedRequest& r)
    {
        const int page = r.queryValue(QStringLiteral("page")).toInt();
        if (refuseFromPage > 0 && page >= refuseFromPage) return CannedResponse::json(500, R"({"message":"busy"})");
        const int asked = r.queryValue(QStringLiteral("pageSize")).toInt();
        // For pageRows {650, 650, 650}, page 4 has no entry and falls back to the 50 asked for.
        // The second term keeps the last page short: with 250 held and 200 given, a request for
        // 100 gets 50.
        const int n = std::min(page <= pageRows.size() ? pageRows[page - 1] : asked, held - cursor);
        QJsonArray rows;
        for (int i = 0; i < n; ++i, ++cursor)
            rows.append(QJsonObject{{"username", QString::number(cursor)}, {"name", QStringLiteral("C%1").arg(cursor)}, {"shortName", "C"}});
        QByteArray body = "{\"data\":" + QJsonDocument(rows).toJson(QJsonDocument::Compact);
        if (!total.isEmpty()) body += ",\"total\":" + total;
        return CannedResponse::json(200, body + "}");
    }
};

// One reply and the result it must give.
struct RowsCase {
    const char* name;
    int status;
    QByteArray body;
    RowsResult expected;
};

// The sizes in the order the requests came, so a whole paging run can be compared as one list.
QList<int> askedSizes(const QList<RecordedRequest>& requests)
{
    QList<int> out;
    for (const RecordedRequest& r : requests) out << r.queryValue(QStringLiteral("pageSize")).toInt();
    return out;
}

QList<int> askedPages(const QList<RecordedRequest>& requests)
{
    QList<int> out;
    for (const RecordedRequest& r : requests) out << r.queryValue(QStringLiteral("page")).toInt();
    return out;
}

// The raw query is compared as a whole, order included. This address names the instance in the
// query and calls the token tokenId, unlike the groups request, which has the instance in its path
// and sends token.
TEST_F(OwnResultsTest, ContactsRequestCarriesTheCredentialsInTheQuery)
{
    server.respond(200, R"({"data":[{"username":"971500000001","name":"A","shortName":"A"}],"total":1})");
    const RowsResult result = await(APIService::getContacts());
    ASSERT_TRUE(result.isRows());
    EXPECT_EQ(result.rows, (QJsonArray{QJsonObject{{"username", "971500000001"}, {"name", "A"}, {"shortName", "A"}}}));
    ASSERT_EQ(server.requests.size(), 1);
    const RecordedRequest& r = server.requests[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, "/api/all-contacts");
    EXPECT_EQ(r.rawQuery, "pageSize=100&page=1&instanceId=inst1&tokenId=t%2Bk&priority=10");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_TRUE(r.body.isEmpty());
}

TEST_F(OwnResultsTest, ContactsPaging)
{
    // A backend and what a full fetch from it must ask for and return. The sizes also fix the
    // number of requests, so a needless extra page fails the case.
    struct Case {
        const char* name;
        ContactsBackend backend;
        QList<int> sizes;  // the page sizes asked for, page after page
        int rows;
        std::optional<qint64> cappedTotal = std::nullopt;  // told only when the cap left rows behind
    };
    const QList<int> twentyHundreds(20, 100);
    // Paging goes on while the total promises more, up to 2000 rows. With 120 held and a total of
    // 500 the pages give 100, 20 and 0 rows, and the empty one stops it. Three pages of 650 make
    // 1950, so the fourth asks for only 50. Without a readable total the first page is all there
    // is.
    const QList<Case> cases{
        {"250 with total 250", {250, "250"}, {100, 100, 100}, 250},
        {"total as text", {250, "\"250\""}, {100, 100, 100}, 250},
        {"no total stops after the first page", {250, ""}, {100}, 100},
        {"unreadable total stops after the first page", {250, "\"many\""}, {100}, 100},
        {"total 5000 stops at 2000", {5000, "5000"}, twentyHundreds, 2000, 5000},
        {"total 2000 is not capped", {2000, "2000"}, twentyHundreds, 2000},
        {"1950 held asks for 50", {5000, "\"5000\"", {650, 650, 650}}, {100, 100, 100, 50}, 2000, 5000},
        {"an empty page stops", {120, "500"}, {100, 100, 100}, 120},
        {"refusal part-way keeps the rows gathered", {1000, "1000", {}, 3}, {100, 100, 100}, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.requests.clear();
        // Each case hands over its own backend, whose cursor starts at 0.
        server.setHandler(c.backend);
        const RowsResult result = await(APIService::getContacts());
        ASSERT_TRUE(result.isRows());
        EXPECT_EQ(result.rows.size(), c.rows);
        EXPECT_EQ(result.cappedTotal, c.cappedTotal);
        EXPECT_EQ(askedSizes(server.requests), c.sizes);
        // Pages are numbered from 1 without gaps, whatever number of rows each one gave.
        QList<int> pages;
        for (int i = 1; i <= c.sizes.size(); ++i) pages << i;
        EXPECT_EQ(askedPages(server.requests), pages);
        // Rows come unchanged and in the order the pages gave them.
        for (int i = 0; i < result.rows.size(); ++i)
            ASSERT_EQ(result.rows[i].toObject().value(u"username").toString(), QString::number(i));
    }
}

TEST_F(OwnResultsTest, ContactsResultKinds)
{
    // Three kinds of result are told apart: a refusal is nothing, even if its body has rows; a 200
    // whose data is an empty list is rows, with none in it; and a 200 that cannot be read as
    // expected is a failure. One bad value, such as 1e400, fails the whole reply and not just its
    // row.
    const QList<RowsCase> cases{
        {"refused first page", 403, R"({"data":[{"username":"1"}]})", RowsResult::nothing()},
        {"first page without rows", 200, R"({"data":[],"total":0})", RowsResult::ofRows({})},
        {"data not a list", 200, R"({"data":{"username":"1"}})", RowsResult::failed()},
        {"body not JSON", 200, "<html>", RowsResult::failed()},
        {"a number out of range", 200, R"({"data":[{"username":"1","n":1e400}]})", RowsResult::failed()},
        {"bytes that are not UTF-8", 200, "{\"data\":[{\"username\":\"\xff\"}]}", RowsResult::failed()},
        {"body a list", 200, R"([{"username":"1"}])", RowsResult::failed()},
    };
    for (const RowsCase& c : cases) {
        server.respond(c.status, c.body);
        EXPECT_EQ(await(APIService::getContacts()), c.expected) << c.name;
    }

    // A body that is not JSON on a later page is a failure, not a short list.
    int page = 0;
    // The first page promises five rows and gives one, so a second is asked for, and that one is
    // not JSON. Compare the refused page in the paging test, which keeps the rows already
    // gathered.
    server.setHandler([&](const RecordedRequest&) {
        return ++page == 1 ? CannedResponse::json(200, R"({"data":[{"username":"1"}],"total":5})") : CannedResponse::json(200, "oops");
    });
    EXPECT_EQ(await(APIService::getContacts()), RowsResult::failed());

    useClosedPort();
    EXPECT_EQ(await(APIService::getContacts()), RowsResult::failed());
    stores.secrets.values.clear();
    server.requests.clear();
    EXPECT_EQ(await(APIService::getContacts()), RowsResult::failed());
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(OwnResultsTest, Groups)
{
    // The two ids have different shapes, an object and a plain string; both must come through
    // unchanged.
    const QJsonArray groups{QJsonObject{{"name", "Team"}, {"id", QJsonObject{{"_serialized", "1203@g.us"}}}},
                            QJsonObject{{"name", "Family"}, {"id", "1204@g.us"}}};
    // A missing or null groupDetails is nothing, whereas one of the wrong type is a failure. A
    // refusal is nothing even when its body lists groups.
    const QList<RowsCase> cases{
        {"groups", 200, "{\"groupDetails\":" + QJsonDocument(groups).toJson(QJsonDocument::Compact) + "}", RowsResult::ofRows(groups)},
        {"no groupDetails", 200, R"({"other":1})", RowsResult::nothing()},
        {"null groupDetails", 200, R"({"groupDetails":null})", RowsResult::nothing()},
        {"refused", 401, R"({"groupDetails":[{"name":"x"}]})", RowsResult::nothing()},
        {"body a list", 200, R"([{"name":"x"}])", RowsResult::failed()},
        {"body not JSON", 200, "nope", RowsResult::failed()},
        {"a number out of range", 200, R"({"groupDetails":[{"name":"x","size":1e400}]})", RowsResult::failed()},
        {"groupDetails not a list", 200, R"({"groupDetails":"none"})", RowsResult::failed()},
    };
    for (const RowsCase& c : cases) {
        server.respond(c.status, c.body);
        EXPECT_EQ(await(APIService::getGroups()), c.expected) << c.name;
    }
    // The cases differ only in the reply, so the last request stands for each of them. One page of
    // 100 is asked for.
    const RecordedRequest& r = server.requests.last();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, "/api/inst1/groups");
    EXPECT_EQ(r.rawQuery, "pageSize=100&page=1&token=t%2Bk");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_TRUE(r.body.isEmpty());

    useClosedPort();
    EXPECT_EQ(await(APIService::getGroups()), RowsResult::failed());
    stores.secrets.values.clear();
    const qsizetype sent = server.requests.size();
    EXPECT_EQ(await(APIService::getGroups()), RowsResult::failed());
    EXPECT_EQ(server.requests.size(), sent);
}

// Adds a temporary directory for the files to upload; it is removed along with the fixture.
class ScheduleUploadTest : public OwnResultsTest {
protected:
    // The file is closed, and so written out, when the QFile goes out of scope on return. The path
    // can therefore be uploaded at once.
    QString writeFile(const QString& name, const QByteArray& data)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }

    // The part names in the order sent, repeats included, so the order of the fields is tested and
    // not just their presence.
    static QList<QByteArray> names(const QList<ParsedPart>& parts)
    {
        QList<QByteArray> out;
        for (const ParsedPart& p : parts) out << p.name;
        return out;
    }

    QTemporaryDir dir;
};

// Each recipient is a part of its own with its index in the name. The credentials are form fields
// here, so the address has no query and the token's "+" stays unescaped. The last argument, false,
// gives the messageType "M"; the next test passes true and gets "G".
TEST_F(ScheduleUploadTest, FieldsInOrderWithoutFiles)
{
    server.respond(200, "{}");
    const QStringList to{QStringLiteral("971500000001"), QStringLiteral("971500000002"), QStringLiteral("971500000003")};
    const QString recurrence = QStringLiteral(R"({"type":"weekly","days":[1,3]})");
    EXPECT_TRUE(await(APIService::addScheduleMessage(recurrence, QStringLiteral("Asia/Dubai"), to, QStringLiteral("Hello"), {}, false)).accepted);
    ASSERT_EQ(server.requests.size(), 1);
    const RecordedRequest& r = server.requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/api/schedule-message");
    EXPECT_TRUE(r.rawQuery.isEmpty());
    EXPECT_TRUE(r.header("Content-Type").startsWith("multipart/form-data; boundary="));
    const auto parts = parseMultipart(r.header("Content-Type"), r.body);
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(names(*parts), (QList<QByteArray>{"messageTo[0]", "messageTo[1]", "messageTo[2]", "instanceId", "token", "recurrence",
                                                "timezone", "message", "messageType"}));
    QList<QByteArray> values;
    for (const ParsedPart& p : *parts) {
        values << p.data;
        EXPECT_FALSE(p.fileName.has_value()) << p.name.constData();
    }
    EXPECT_EQ(values, (QList<QByteArray>{"971500000001", "971500000002", "971500000003", "inst1", "t+k", recurrence.toUtf8(),
                                         "Asia/Dubai", "Hello", "M"}));
}

TEST_F(ScheduleUploadTest, TwoFilesOfDifferentTypes)
{
    // The content holds line breaks and dashes much like a multipart boundary line, along with
    // control bytes. It must arrive byte for byte.
    const QByteArray pdf = "%PDF-1.4\r\n--\r\nbinary\x01\x02";
    // The length is given explicitly: four bytes above 0x7F and the four letters.
    const QByteArray jpg = QByteArray("\xff\xd8\xff\xe0jpeg", 8);
    const QList<FileAttachment> files{{QFileInfo(writeFile(QStringLiteral("menu.pdf"), pdf)), QStringLiteral("Our menu")},
                                      {QFileInfo(writeFile(QStringLiteral("Shop.JPG"), jpg)), QString()}};
    server.respond(200, "{}");
    EXPECT_TRUE(await(APIService::addScheduleMessage(QStringLiteral("{}"), QStringLiteral("UTC"), {QStringLiteral("1203@g.us")},
                                                     QStringLiteral("See attached"), files, true)).accepted);
    ASSERT_EQ(server.requests.size(), 1);
    const auto parts = parseMultipart(server.requests[0].header("Content-Type"), server.requests[0].body);
    ASSERT_TRUE(parts.has_value());
    // Captions carry an index but the files do not: both parts are named docs, and only their
    // order ties them to their captions. An empty caption is still sent, so that captions[1]
    // exists for the second file.
    EXPECT_EQ(names(*parts), (QList<QByteArray>{"messageTo[0]", "instanceId", "token", "recurrence", "timezone", "message",
                                                "messageType", "captions[0]", "captions[1]", "docs", "docs"}));
    EXPECT_EQ(parts->at(6).data, "G");
    EXPECT_EQ(parts->at(7).data, "Our menu");
    EXPECT_EQ(parts->at(8).data, "");
    EXPECT_EQ(parts->at(9).fileName, QByteArray("menu.pdf"));
    EXPECT_EQ(parts->at(9).contentType, "application/pdf");
    EXPECT_EQ(parts->at(9).data, pdf);
    EXPECT_EQ(parts->at(10).fileName, QByteArray("Shop.JPG"));
    // The name keeps its capitals, while the type is found from the extension whatever its case.
    EXPECT_EQ(parts->at(10).contentType, "image/jpeg");
    EXPECT_EQ(parts->at(10).data, jpg);
}

TEST_F(ScheduleUploadTest, FlagIsTrueOnlyFor200)
{
    const QList<FileAttachment> files{{QFileInfo(writeFile(QStringLiteral("notes.zzqq"), "x")), QStringLiteral("c")}};
    // 201 and 204 are successes in HTTP but not here. In each round the request was sent, so
    // unsent stays empty even where the flag is false.
    for (const auto& [status, expected] : QList<QPair<int, bool>>{{200, true}, {201, false}, {204, false}, {400, false}, {500, false}}) {
        server.respond(status, R"({"message":"whatever"})");
        const ScheduleUpload upload = await(APIService::addScheduleMessage(QStringLiteral("{}"), QStringLiteral("UTC"),
                                                                           {QStringLiteral("1")}, QStringLiteral("m"), files, false));
        EXPECT_EQ(upload.accepted, expected) << status;
        EXPECT_TRUE(upload.unsent.isEmpty()) << status;
    }
    const auto parts = parseMultipart(server.requests.last().header("Content-Type"), server.requests.last().body);
    ASSERT_TRUE(parts.has_value());
    // The files come last in the body, and an extension nobody knows gets the generic binary type.
    EXPECT_EQ(parts->last().contentType, "application/octet-stream");

    // Taken after the five rounds above; the checks below compare with it to show that the server
    // got nothing more.
    const qsizetype sent = server.requests.size();
    // Failures before any request say what they were; a lost connection says nothing of the kind.
    const auto upload = [&](const QList<FileAttachment>& with) {
        return await(APIService::addScheduleMessage(QStringLiteral("{}"), QStringLiteral("UTC"), {QStringLiteral("1")},
                                                    QStringLiteral("m"), with, false));
    };
    // The first file exists and the second does not. One unreadable file stops the whole upload,
    // and the message names it.
    const QList<FileAttachment> missing{files[0], {QFileInfo(dir.filePath(QStringLiteral("gone.pdf"))), QString()}};
    ScheduleUpload refused = upload(missing);
    EXPECT_FALSE(refused.accepted);
    EXPECT_EQ(refused.unsent, QStringLiteral("The file “gone.pdf” cannot be read. Nothing was sent."));
    EXPECT_EQ(server.requests.size(), sent);

    useClosedPort();
    refused = upload(files);
    EXPECT_FALSE(refused.accepted);
    EXPECT_TRUE(refused.unsent.isEmpty());
    // Back to the recording server, so that a request sent in the remaining cases would be
    // counted.
    server.useAsApiBase();
    stores.secrets.values.clear();
    refused = upload(files);
    EXPECT_FALSE(refused.accepted);
    EXPECT_EQ(refused.unsent, SharedService::kNoLoginText);
    // Signed in again before the reads are made to fail, so a login is there and the failure is in
    // reading it.
    stores.signIn();
    stores.secrets.failReads = true;
    refused = upload(files);
    EXPECT_FALSE(refused.accepted);
    EXPECT_TRUE(refused.unsent.startsWith("Your saved login could not be read.")) << refused.unsent.toStdString();
    EXPECT_EQ(server.requests.size(), sent);
}

} // namespace
