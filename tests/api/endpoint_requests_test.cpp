// Every reply-map operation of the AI and knowledge, broadcast-list and campaign, and bulk and
// analytics families against a recording server: the request exactly as sent (method, path, raw
// query, headers, body bytes or multipart parts in order), and its result on success, on a refusal
// and when no response comes.
#include "api/api_service.h"
#include "platform/app_config.h"
#include "support/await.h"
#include "support/fake_stores.h"
#include "support/multipart_parser.h"
#include "support/recording_http_server.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using testutil::await;

namespace {

// One part of a multipart body as the server should have received it. An unset fileName means the
// part must carry no file name at all, as for the caption field, which is not the same as an empty
// one. An empty contentType likewise means that the part states none.
struct ExpectedPart {
    QByteArray name;
    std::optional<QByteArray> fileName;
    QByteArray contentType;
    QByteArray data;
};

// The request an operation must produce. The table fills it by position, so the order of these
// members is part of its use. Rows for JSON or for no body leave parts out; checkRequest then
// compares contentType and body. When parts is set those two are not looked at, which is why
// upload rows give "" for both.
struct Expected {
    QByteArray method;
    QByteArray path;
    QByteArray rawQuery;
    QByteArray contentType;  // "" when the request must carry none
    QByteArray body;         // the JSON body bytes; ignored for multipart
    std::optional<QList<ExpectedPart>> parts;
};

// One row of the table. The operation is held as a function and not as a started future, so a test
// can first set the server's reply, the base address or the stored login and start the request
// afterwards.
struct OpCase {
    const char* name;
    std::function<QFuture<ReplyMap>()> call;
    Expected expected;
};

// Compared for equality with the header as received, so the charset and the single space before it
// count.
const QByteArray kJson = "application/json; charset=utf-8";
// Eight bytes of PNG signature and twelve of plain text, hence the length 20. The first byte is
// not valid UTF-8 and line breaks follow it, so an upload that treats file data as text would
// change it.
const QByteArray kPngBytes = QByteArray("\x89PNG\r\n\x1a\n-not-really-", 20);
// The line breaks and the two dashes resemble the start of a multipart delimiter. They belong to
// the data, and the part must still arrive whole.
const QByteArray kPdfBytes = "%PDF-1.4 tiny\r\n--\r\n";

// Compares one recorded request with its row. The ASSERT checks return from this function only, so
// after a bad multipart body the calling loop still goes on to the next operation. The trace puts
// the operation's name on each failure reported from here.
void checkRequest(const RecordedRequest& r, const Expected& e, const char* name)
{
    SCOPED_TRACE(name);
    EXPECT_EQ(r.method, e.method);
    EXPECT_EQ(r.path, e.path);
    EXPECT_EQ(r.rawQuery, e.rawQuery);
    // The login travels in the query as the token parameter, so neither header may carry anything.
    EXPECT_TRUE(r.header("Authorization").isEmpty());
    EXPECT_TRUE(r.header("Cookie").isEmpty());
    // Without parts the body is compared byte for byte. A GET row expects "" for both values, so a
    // content type sent without a body fails here too. The conversion to std::string makes a
    // mismatch print as text.
    if (!e.parts) {
        EXPECT_EQ(r.header("Content-Type"), e.contentType);
        EXPECT_EQ(r.body.toStdString(), e.body.toStdString());
        return;
    }
    // The boundary is chosen by the sender and not known here. Only the text before it is checked,
    // and the whole header then goes to the parser, which needs the boundary to split the body.
    EXPECT_TRUE(r.header("Content-Type").startsWith("multipart/form-data; boundary=")) << r.header("Content-Type").constData();
    const auto parts = parseMultipart(r.header("Content-Type"), r.body);
    ASSERT_TRUE(parts.has_value()) << r.body.constData();
    // The counts must agree before the loop, because it uses one index for both lists and a
    // shorter expected list would be read past its end.
    ASSERT_EQ(parts->size(), e.parts->size());
    // Parts are matched by position and not by name, so a caption sent after its file fails even
    // when both are correct.
    for (qsizetype i = 0; i < parts->size(); ++i) {
        const ParsedPart& got = parts->at(i);
        const ExpectedPart& want = e.parts->at(i);
        EXPECT_EQ(got.name, want.name) << "part " << i;
        EXPECT_EQ(got.fileName, want.fileName) << "part " << i;
        EXPECT_EQ(got.contentType, want.contentType) << "part " << i;
        EXPECT_EQ(got.data.toStdString(), want.data.toStdString()) << "part " << i;
    }
}

// GoogleTest builds a new fixture for each test, so the recorded requests, the stored login and
// the temporary files of one test do not reach the next.
class EndpointRequestsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Points the API at this test's own server. NoResponseGivesTheNetworkErrorMap replaces the
        // address afterwards, and the SetUp of the next test sets it again.
        server.useAsApiBase();
        // The token holds a plus sign on purpose. Left bare in a query it can be read as a space,
        // so each row expects it as t%2Bk.
        stores.signIn(QStringLiteral("inst1"), QStringLiteral("t+k"));
        // The upper-case extension is deliberate: the part must keep the name photo.PNG and still
        // be typed image/png.
        photoPath = writeFile(QStringLiteral("photo.PNG"), kPngBytes);
        pdfPath = writeFile(QStringLiteral("terms.pdf"), kPdfBytes);
    }

    // Creates a file in the temporary directory and gives its path. The open is checked with
    // EXPECT because ASSERT cannot be used in a function that returns a value. The QFile closes
    // when it leaves scope, so the bytes are written out before a caller uses the path.
    QString writeFile(const QString& name, const QByteArray& data)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << f.errorString().toStdString();
        f.write(data);
        return path;
    }

    // Builds the table anew on each call, with the paths that SetUp stored. The functions in it
    // capture copies of the texts and bodies, so they stay valid after this method returns. A new
    // operation of these families needs a row here, and the tests that loop over the table then
    // cover its success, refusal, lost connection and missing login.
    QList<OpCase> cases() const
    {
        // Local copies let the functions below capture a plain string instead of the fixture.
        const QString photo = photoPath;
        const QString pdf = pdfPath;
        // A profile body as the business-profile page writes it: the keys must not be re-sorted.
        OrderedJson profile = OrderedJson::object();
        profile.insert(QStringLiteral("businessName"), QStringLiteral("Morvik Café"))
            .insert(QStringLiteral("industry"), QStringLiteral("retail"))
            .insert(QStringLiteral("timezone"), QStringLiteral("Asia/Dubai"))
            .insert(QStringLiteral("workingHours"),
                    OrderedJson::array().append(OrderedJson::object()
                                                    .insert(QStringLiteral("day"), QStringLiteral("mon"))
                                                    .insert(QStringLiteral("isOpen"), true)
                                                    .insert(QStringLiteral("open"), QStringLiteral("09:00"))
                                                    .insert(QStringLiteral("close"), QStringLiteral("17:00"))))
            .insert(QStringLiteral("handoffMessage"), QStringLiteral("سنعود إليك"));
        // Covers the kinds of value an item can hold: a nested object, a list of texts that
        // becomes a JSON array, and a priority of 0, which must be written and not dropped as if
        // it were unset.
        OrderedJson item = OrderedJson::object();
        item.insert(QStringLiteral("type"), QStringLiteral("faq"))
            .insert(QStringLiteral("structured"), OrderedJson::object().insert(QStringLiteral("question"), QStringLiteral("Open?")))
            .insert(QStringLiteral("language"), QStringLiteral("both"))
            .insert(QStringLiteral("category"), QStringLiteral("hours"))
            .insert(QStringLiteral("tags"), QStringList{QStringLiteral("a"), QStringLiteral("b")})
            .insert(QStringLiteral("priority"), 0);
        // Sorting would swap these two keys, since "acknowledge" comes before "auto", so this
        // short body also shows that the order of insertion is kept.
        OrderedJson consent = OrderedJson::object();
        consent.insert(QStringLiteral("autoReplyEnabled"), true).insert(QStringLiteral("acknowledgeAutoReply"), true);
        // The second number has a plus sign and a space. It is expected unchanged in the bodies,
        // so the client must not tidy numbers before sending them.
        const QStringList phones{QStringLiteral("971500000001"), QStringLiteral("+971 50")};

        // In each row the query begins with the token, and the operation's own parameters follow
        // in a fixed order, because the raw query is compared as one text. The campaign actions
        // are POST requests with neither a body nor a content type, unlike setWebhookUrl without
        // an argument, which sends a JSON body holding an empty address.
        return {
            {"getCompanyProfile", [] { return APIService::getCompanyProfile(); },
             {"GET", "/api/inst1/company-profile", "token=t%2Bk", "", ""}},
            {"saveCompanyProfile whole profile", [profile] { return APIService::saveCompanyProfile(profile); },
             {"PUT", "/api/inst1/company-profile", "token=t%2Bk", kJson,
              QStringLiteral(R"({"businessName":"Morvik Café","industry":"retail","timezone":"Asia/Dubai",)"
                             R"("workingHours":[{"day":"mon","isOpen":true,"open":"09:00","close":"17:00"}],)"
                             R"("handoffMessage":"سنعود إليك"})").toUtf8()}},
            {"saveCompanyProfile consent", [consent] { return APIService::saveCompanyProfile(consent); },
             {"PUT", "/api/inst1/company-profile", "token=t%2Bk", kJson, R"({"autoReplyEnabled":true,"acknowledgeAutoReply":true})"}},
            {"getKnowledgeSummary", [] { return APIService::getKnowledgeSummary(); },
             {"GET", "/api/inst1/knowledge/summary", "token=t%2Bk", "", ""}},
            {"listKnowledge without type", [] { return APIService::listKnowledge(2, QString()); },
             {"GET", "/api/inst1/knowledge", "token=t%2Bk&page=2&pageSize=50", "", ""}},
            {"listKnowledge with type", [] { return APIService::listKnowledge(1, QStringLiteral("faq & more")); },
             {"GET", "/api/inst1/knowledge", "token=t%2Bk&type=faq%20%26%20more&page=1&pageSize=50", "", ""}},
            {"createKnowledgeItem", [item] { return APIService::createKnowledgeItem(item); },
             {"POST", "/api/inst1/knowledge", "token=t%2Bk", kJson,
              R"({"type":"faq","structured":{"question":"Open?"},"language":"both","category":"hours","tags":["a","b"],"priority":0})"}},
            {"updateKnowledgeItem status", [] {
                 // The id must stay one path segment, so its slash, space and question mark are
                 // escaped: "k/1 ?" becomes k%2F1%20%3F. A bare slash would address another path,
                 // and a bare question mark would start the query.
                 return APIService::updateKnowledgeItem(QStringLiteral("k/1 ?"), OrderedJson::object().insert(QStringLiteral("status"), QStringLiteral("disabled")));
             },
             {"PUT", "/api/inst1/knowledge/k%2F1%20%3F", "token=t%2Bk", kJson, R"({"status":"disabled"})"}},
            {"deleteKnowledgeItem", [] { return APIService::deleteKnowledgeItem(QStringLiteral("k1")); },
             {"DELETE", "/api/inst1/knowledge/k1", "token=t%2Bk", "", ""}},
            {"uploadKnowledgeImage", [photo] { return APIService::uploadKnowledgeImage(QStringLiteral("k1"), photo); },
             {"POST", "/api/inst1/knowledge/k1/images", "token=t%2Bk", "", "",
              QList<ExpectedPart>{{"image", QByteArray("photo.PNG"), "image/png", kPngBytes}}}},
            {"deleteKnowledgeImage with body", [] { return APIService::deleteKnowledgeImage(QStringLiteral("k1"), QStringLiteral("img/a b.jpg")); },
             {"DELETE", "/api/inst1/knowledge/k1/images", "token=t%2Bk", kJson, R"({"key":"img/a b.jpg"})"}},
            {"testAi", [] { return APIService::testAi(QStringLiteral("Are you open on Friday?")); },
             {"POST", "/api/inst1/ai/test", "token=t%2Bk", kJson, R"({"q":"Are you open on Friday?"})"}},
            {"getWebhookUrl", [] { return APIService::getWebhookUrl(); },
             {"GET", "/api/inst1/webhook", "token=t%2Bk", "", ""}},
            {"setWebhookUrl nothing", [] { return APIService::setWebhookUrl(); },
             {"POST", "/api/inst1/webhook", "token=t%2Bk", kJson, R"({"webhookUrl":""})"}},
            {"setWebhookUrl", [] { return APIService::setWebhookUrl(QStringLiteral("https://hooks.example/in?a=1")); },
             {"POST", "/api/inst1/webhook", "token=t%2Bk", kJson, R"({"webhookUrl":"https://hooks.example/in?a=1"})"}},
            {"igListAccounts", [] { return APIService::igListAccounts(); },
             {"GET", "/api/inst1/ig/accounts", "token=t%2Bk", "", ""}},
            {"igDisconnect", [] { return APIService::igDisconnect(QStringLiteral("1784#1")); },
             {"DELETE", "/api/inst1/ig/accounts/1784%231", "token=t%2Bk", "", ""}},

            {"listContactGroups", [] { return APIService::listContactGroups(3); },
             {"GET", "/api/inst1/contact-groups", "token=t%2Bk&page=3&pageSize=50", "", ""}},
            {"getContactGroup", [] { return APIService::getContactGroup(QStringLiteral("g 1")); },
             {"GET", "/api/inst1/contact-groups/g%201", "token=t%2Bk", "", ""}},
            {"createContactGroup without numbers", [] { return APIService::createContactGroup(QStringLiteral("VIP"), QStringLiteral("Best")); },
             {"POST", "/api/inst1/contact-groups", "token=t%2Bk", kJson, R"({"name":"VIP","description":"Best"})"}},
            {"createContactGroup with numbers", [] {
                 // The numbers go as a single text with one number per line, and the line break
                 // appears in the JSON as the two characters \n. An empty description is still
                 // sent, while the row above shows that the numbers key is left out when no
                 // numbers are given.
                 return APIService::createContactGroup(QStringLiteral("VIP"), QString(), QStringLiteral("971500000001\n971500000002"));
             },
             {"POST", "/api/inst1/contact-groups", "token=t%2Bk", kJson,
              R"({"name":"VIP","description":"","numbers":"971500000001\n971500000002"})"}},
            {"updateContactGroup", [] { return APIService::updateContactGroup(QStringLiteral("g1"), QStringLiteral("VIP"), QStringLiteral("d")); },
             {"PUT", "/api/inst1/contact-groups/g1", "token=t%2Bk", kJson, R"({"name":"VIP","description":"d"})"}},
            {"deleteContactGroup", [] { return APIService::deleteContactGroup(QStringLiteral("g1")); },
             {"DELETE", "/api/inst1/contact-groups/g1", "token=t%2Bk", "", ""}},
            {"addGroupMembers", [] { return APIService::addGroupMembers(QStringLiteral("g1"), QStringLiteral("1\n2")); },
             {"POST", "/api/inst1/contact-groups/g1/members", "token=t%2Bk", kJson, R"({"numbers":"1\n2"})"}},
            {"removeGroupMembers with body", [phones] { return APIService::removeGroupMembers(QStringLiteral("g1"), phones); },
             {"DELETE", "/api/inst1/contact-groups/g1/members", "token=t%2Bk", kJson, R"({"numbers":["971500000001","+971 50"]})"}},
            {"sendToContactGroup", [] { return APIService::sendToContactGroup(QStringLiteral("g1"), QStringLiteral("Hello all")); },
             {"POST", "/api/inst1/contact-groups/g1/send", "token=t%2Bk&interval=10", kJson, R"({"message":"Hello all"})"}},
            {"sendMediaToContactGroup", [pdf] { return APIService::sendMediaToContactGroup(QStringLiteral("g1"), pdf, QStringLiteral("Our terms")); },
             {"POST", "/api/inst1/contact-groups/g1/send-media", "token=t%2Bk&interval=10", "", "",
              QList<ExpectedPart>{{"caption", std::nullopt, "", "Our terms"}, {"file", QByteArray("terms.pdf"), "application/pdf", kPdfBytes}}}},
            {"sendMediaToContactGroup empty caption", [photo] { return APIService::sendMediaToContactGroup(QStringLiteral("g1"), photo, QString()); },
             {"POST", "/api/inst1/contact-groups/g1/send-media", "token=t%2Bk&interval=10", "", "",
              QList<ExpectedPart>{{"caption", std::nullopt, "", ""}, {"file", QByteArray("photo.PNG"), "image/png", kPngBytes}}}},
            {"listCampaigns", [] { return APIService::listCampaigns(); },
             {"GET", "/api/inst1/campaigns", "token=t%2Bk", "", ""}},
            {"campaignAction pause", [] { return APIService::campaignAction(QStringLiteral("c1"), QStringLiteral("pause")); },
             {"POST", "/api/inst1/campaigns/c1/pause", "token=t%2Bk", "", ""}},
            {"campaignAction resume", [] { return APIService::campaignAction(QStringLiteral("c/1"), QStringLiteral("resume")); },
             {"POST", "/api/inst1/campaigns/c%2F1/resume", "token=t%2Bk", "", ""}},
            {"campaignAction cancel", [] { return APIService::campaignAction(QStringLiteral("c1"), QStringLiteral("cancel")); },
             {"POST", "/api/inst1/campaigns/c1/cancel", "token=t%2Bk", "", ""}},
            {"reputationBands", [phones] { return APIService::reputationBands(phones); },
             {"POST", "/api/inst1/contacts/reputation", "token=t%2Bk", kJson, R"({"phones":["971500000001","+971 50"]})"}},

            {"previewCampaign without caption", [phones] {
                 // No caption argument is given, so the body must have no caption key. The list is
                 // sent here under "numbers", while reputationBands sends the same list under
                 // "phones".
                 return APIService::previewCampaign(phones, QStringLiteral("TEXT"), QStringLiteral("Hi"), false);
             },
             {"POST", "/api/inst1/campaigns/preview", "token=t%2Bk", kJson,
              R"({"numbers":["971500000001","+971 50"],"messageType":"TEXT","message":"Hi","hasMedia":false})"}},
            {"previewCampaign with empty caption", [phones] {
                 // Here a caption is given although it is empty, and the key must appear as "". A
                 // caption left out and an empty one are therefore different requests.
                 return APIService::previewCampaign(phones, QStringLiteral("DOCUMENT"), QString(), true, QString());
             },
             {"POST", "/api/inst1/campaigns/preview", "token=t%2Bk", kJson,
              R"({"numbers":["971500000001","+971 50"],"messageType":"DOCUMENT","message":"","caption":"","hasMedia":true})"}},
            {"getAnalyticsSummary without dates", [] { return APIService::getAnalyticsSummary(QString(), QString()); },
             {"GET", "/api/inst1/analytics/summary", "token=t%2Bk", "", ""}},
            {"getAnalyticsSummary with dates", [] {
                 // The colons of the times are escaped, so T00:00:00 is sent as T00%3A00%3A00. The
                 // rows around this one show that an empty date leaves its parameter out
                 // altogether instead of sending an empty "from" or "to".
                 return APIService::getAnalyticsSummary(QStringLiteral("2026-01-01T00:00:00"), QStringLiteral("2026-01-31T23:59:59"));
             },
             {"GET", "/api/inst1/analytics/summary", "token=t%2Bk&from=2026-01-01T00%3A00%3A00&to=2026-01-31T23%3A59%3A59", "", ""}},
            {"getAnalyticsSummary with to only", [] { return APIService::getAnalyticsSummary(QString(), QStringLiteral("2026-01-31T23:59:59")); },
             {"GET", "/api/inst1/analytics/summary", "token=t%2Bk&to=2026-01-31T23%3A59%3A59", "", ""}},
        };
    }

    // Members are destroyed in reverse order: the temporary directory goes first, then the server,
    // and the fake stores last. Keep the stores first so that they are in place for as long as the
    // server exists.
    ScopedFakeStores stores;
    RecordingHttpServer server;
    QTemporaryDir dir;
    QString photoPath;
    QString pdfPath;
};

TEST_F(EndpointRequestsTest, EachOperationSendsItsRequestAndGivesTheReplyMap)
{
    // Set once, because the same reply serves each operation in the loop.
    server.respond(200, R"({"message":"fine","data":[1]})");
    for (const OpCase& c : cases()) {
        // Emptied before each call, so a count of 1 below belongs to this operation alone. It
        // fails both when nothing was sent and when a request was repeated.
        server.requests.clear();
        const ReplyMap m = await(c.call());
        // The reply's own keys are kept, and _ok and _status are added beside them. The additional
        // parentheses keep the commas inside the braces from being read as separators of macro
        // arguments.
        EXPECT_EQ(m, (QJsonObject{{"message", "fine"}, {"data", QJsonArray{1}}, {"_ok", true}, {"_status", 200}})) << c.name;
        ASSERT_EQ(server.requests.size(), 1) << c.name;
        checkRequest(server.requests[0], c.expected, c.name);
    }
}

TEST_F(EndpointRequestsTest, RefusalsCarryTheBodysKeys)
{
    // One client error and one server error, which must be handled alike: the backend's message
    // and code stay in the map, _ok turns false and _status tells the two apart.
    for (const int status : {404, 503}) {
        server.respond(status, R"({"message":"Not available","code":7})");
        for (const OpCase& c : cases()) {
            EXPECT_EQ(await(c.call()), (QJsonObject{{"message", "Not available"}, {"code", 7}, {"_ok", false}, {"_status", status}}))
                << c.name << " " << status;
        }
    }
}

TEST_F(EndpointRequestsTest, NoResponseGivesTheNetworkErrorMap)
{
    // Replaces the address from SetUp with a local port that nothing listens on, so the operations
    // get no HTTP reply. The result must be the whole network error map, with no status or body
    // key added by a single operation.
    AppConfig::setApiBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(RecordingHttpServer::closedPort())));
    for (const OpCase& c : cases()) EXPECT_EQ(await(c.call()), APIService::_networkError()) << c.name;
}

TEST_F(EndpointRequestsTest, WithoutALoginRecordNothingIsSent)
{
    // Removes the login that SetUp stored. The server stays reachable at the configured address,
    // so the empty request list at the end shows that the operations stopped by themselves.
    stores.secrets.values.clear();
    // Told as what it is: no refusal of the backend's and no lost connection.
    for (const OpCase& c : cases()) EXPECT_EQ(await(c.call()), APIService::_unsentError(SharedService::kNoLoginText)) << c.name;
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(EndpointRequestsTest, RefusedIdsSendNothing)
{
    // The other arguments of the operations below are usable, with a real file for the uploads, so
    // the id is the only reason left to refuse a call.
    const OrderedJson body = OrderedJson::object().insert(QStringLiteral("status"), QStringLiteral("active"));
    const QString photo = photoPath;
    const QList<QPair<const char*, std::function<QFuture<ReplyMap>(const QString&)>>> ops{
        {"updateKnowledgeItem", [body](const QString& id) { return APIService::updateKnowledgeItem(id, body); }},
        {"deleteKnowledgeItem", [](const QString& id) { return APIService::deleteKnowledgeItem(id); }},
        {"uploadKnowledgeImage", [photo](const QString& id) { return APIService::uploadKnowledgeImage(id, photo); }},
        {"deleteKnowledgeImage", [](const QString& id) { return APIService::deleteKnowledgeImage(id, QStringLiteral("k")); }},
        {"igDisconnect", [](const QString& id) { return APIService::igDisconnect(id); }},
        {"getContactGroup", [](const QString& id) { return APIService::getContactGroup(id); }},
        {"updateContactGroup", [](const QString& id) { return APIService::updateContactGroup(id, QStringLiteral("n"), QString()); }},
        {"deleteContactGroup", [](const QString& id) { return APIService::deleteContactGroup(id); }},
        {"addGroupMembers", [](const QString& id) { return APIService::addGroupMembers(id, QStringLiteral("1")); }},
        {"removeGroupMembers", [](const QString& id) { return APIService::removeGroupMembers(id, {QStringLiteral("1")}); }},
        {"sendToContactGroup", [](const QString& id) { return APIService::sendToContactGroup(id, QStringLiteral("m")); }},
        {"sendMediaToContactGroup", [photo](const QString& id) { return APIService::sendMediaToContactGroup(id, photo, QString()); }},
        {"campaignAction", [](const QString& id) { return APIService::campaignAction(id, QStringLiteral("pause")); }},
    };
    for (const auto& [name, op] : ops) {
        // Escaping does not help with these ids: dots stay as they are, and a URL treats "." and
        // ".." as path steps. Deleting the group ".." would address /api/inst1/contact-groups/..,
        // which resolves to /api/inst1/. An empty id would address the collection instead of one
        // entry.
        for (const QString& id : {QString(), QStringLiteral("."), QStringLiteral("..")})
            EXPECT_EQ(await(op(id)), APIService::_unsentError(APIService::refusedAddressText()))
                << name << " id '" << id.toStdString() << "'";
    }
    // Nothing clears the list in this test, so one check at the end covers the 39 calls, 13
    // operations with 3 ids each.
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(EndpointRequestsTest, OnlyTheThreeCampaignActionsAreSent)
{
    // The action becomes the last step of the path, so it must match exactly. Another case, a
    // trailing space, an empty text and texts with path steps are refused just like an unknown
    // word.
    for (const QString& action : {QStringLiteral("delete"), QStringLiteral("Pause"), QString(), QStringLiteral("pause/../x"),
                                  QStringLiteral("../../contact-groups/g1"), QStringLiteral("cancel ")}) {
        // The id is a good one, so the refusal comes from the action. It is answered with the
        // network error map, not with the unsent map that a refused id gets.
        EXPECT_EQ(await(APIService::campaignAction(QStringLiteral("c1"), action)), APIService::_networkError()) << action.toStdString();
    }
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(EndpointRequestsTest, UploadsOfUnreadableFilesSendNothing)
{
    // This file is not created, so the upload fails when the file is to be read, before there is a
    // request.
    const QString missing = dir.filePath(QStringLiteral("gone.jpg"));
    // Written out in full to fix the wording: it names the file without its directory and says
    // that nothing was sent. The directory case below only compares with unreadableFileText.
    const ReplyMap gone = APIService::_unsentError(QStringLiteral("The file “gone.jpg” cannot be read. Nothing was sent."));
    EXPECT_EQ(await(APIService::uploadKnowledgeImage(QStringLiteral("k1"), missing)), gone);
    EXPECT_EQ(await(APIService::sendMediaToContactGroup(QStringLiteral("g1"), missing, QStringLiteral("c"))), gone);
    // A directory is not a file to upload.
    EXPECT_EQ(await(APIService::uploadKnowledgeImage(QStringLiteral("k1"), dir.path())),
              APIService::_unsentError(APIService::unreadableFileText(dir.path())));
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(EndpointRequestsTest, FileNamesCannotBreakOutOfThePartHeader)
{
    // A picked file's name is outside input: a quote or a line break must not end the parameter or
    // start a header of its own.
    const QString path = writeFile(QStringLiteral("we\"ird\r\nX-Injected: 1\r\n\r\nx.pdf"), kPdfBytes);
    // The test needs a file system that accepts quotes and line breaks in names. Without the file
    // the upload would be refused as unreadable, and the part header would not be tested at all.
    ASSERT_TRUE(QFile::exists(path));
    server.respond(200, "{}");
    await(APIService::sendMediaToContactGroup(QStringLiteral("g1"), path, QStringLiteral("c\"aption")));
    // Checked before the first request is indexed, as the part count is below before the second
    // part is read.
    ASSERT_EQ(server.requests.size(), 1);
    const auto parts = parseMultipart(server.requests[0].header("Content-Type"), server.requests[0].body);
    ASSERT_TRUE(parts.has_value());
    ASSERT_EQ(parts->size(), 2);
    const ParsedPart& file = parts->at(1);
    EXPECT_EQ(file.name, "file");
    // Only the quote and the line breaks are escaped: the quote becomes %22, a carriage return %0D
    // and a line feed %0A. The colon and the spaces stay, so "X-Injected: 1" remains part of the
    // name.
    EXPECT_EQ(file.fileName, QByteArray("we%22ird%0D%0AX-Injected: 1%0D%0A%0D%0Ax.pdf"));
    EXPECT_EQ(file.contentType, "application/pdf");
    // The part has exactly two header lines. A line break that got through from the name would add
    // a third.
    EXPECT_EQ(file.headerLines.size(), 2);
    EXPECT_EQ(file.data, kPdfBytes);
    // Field values are the part's data, not a header: they go as typed.
    EXPECT_EQ(parts->at(0).data, "c\"aption");
}

} // namespace
