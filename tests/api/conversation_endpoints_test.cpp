// The conversation and AI-draft operations against a recording server: every request line, body and
// content type, the result of a success, a refusal and no response, and the edge cases of the sends,
// keys that would be empty, and the Instagram avatar address.
#include "api/api_service.h"
#include "platform/app_config.h"
#include "support/await.h"
#include "support/fake_stores.h"
#include "support/qt_printers.h"
#include "support/recording_http_server.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

using testutil::await;

namespace {

// The plus sign makes the token show its encoding: it must go out as tok%2Bsecret, since a bare
// plus in a query is commonly read as a space. The logging test at the end searches for both
// spellings.
const QString kToken = QStringLiteral("tok+secret");

// Holds the exact bytes of one request as it reaches the server, so parameter order and JSON key
// order count too. The tables fill it by position, so the order of these fields must not change.
struct Expected {
    QByteArray method;
    QByteArray path;
    QByteArray rawQuery;
    QByteArray body;
    QByteArray contentType;
};

// Pairs a deferred call with the request it must produce. Because run is a function and not a
// finished future, one entry can be fired again under another server state: success, refusal,
// closed port or no login.
struct MapOp {
    const char* name;
    std::function<QFuture<ReplyMap>()> run;
    Expected request;
};

const QByteArray kJson = "application/json; charset=utf-8";

// Each call builds the table anew. The lambdas capture phone and id by value because they run
// after this function has returned, and a reference would dangle.
QList<MapOp> mapOps()
{
    // Plus, space and slash each need escaping in a path segment, giving %2B971%2050%2F1. An
    // unescaped slash would split the number into two segments and address another resource.
    const QString phone = QStringLiteral("+971 50/1");
    const QByteArray enc = "%2B971%2050%2F1";
    // The token opens every query in this table. Operations with parameters of their own append
    // them after it, as in token=tok%2Bsecret&limit=50.
    const QByteArray q = "token=tok%2Bsecret";
    const QString id = QStringLiteral("ig:c 1");
    const QByteArray igEnc = "ig%3Ac%201";
    return {
        {"getConversations", [] { return APIService::getConversations(QStringLiteral("unread"), 3); },
         {"GET", "/api/inst1/conversations", q + "&page=3&pageSize=25&filter=unread", "", ""}},
        {"getAvatars", [] { return APIService::getAvatars({QStringLiteral("97150"), QStringLiteral("97155")}); },
         {"GET", "/api/inst1/avatars", q + "&phones=97150%2C97155", "", ""}},
        {"getConversationThread", [phone] { return APIService::getConversationThread(phone); },
         {"GET", "/api/inst1/conversations/" + enc + "/thread", q + "&limit=50", "", ""}},
        {"igGetConversationThread", [id] { return APIService::igGetConversationThread(id); },
         {"GET", "/api/inst1/ig/conversations/" + igEnc + "/thread", q + "&limit=50", "", ""}},
        {"markConversationRead", [phone] { return APIService::markConversationRead(phone); },
         {"POST", "/api/inst1/conversations/" + enc + "/read", q, "", ""}},
        {"igMarkConversationRead", [id] { return APIService::igMarkConversationRead(id); },
         {"POST", "/api/inst1/ig/conversations/" + igEnc + "/read", q, "", ""}},
        {"deleteConversation", [phone] { return APIService::deleteConversation(phone); },
         {"DELETE", "/api/inst1/conversations/" + enc, q, "", ""}},
        {"igDeleteConversation", [id] { return APIService::igDeleteConversation(id); },
         {"DELETE", "/api/inst1/ig/conversations/" + igEnc, q, "", ""}},
        {"setConversationMode", [phone] { return APIService::setConversationMode(phone, QStringLiteral("human")); },
         {"PUT", "/api/inst1/conversations/" + enc + "/mode", q, R"({"mode":"human"})", kJson}},
        {"setIgConversationMode", [id] { return APIService::setIgConversationMode(id, QStringLiteral("auto")); },
         {"PUT", "/api/inst1/ig/conversations/" + igEnc + "/mode", q, R"({"mode":"auto"})", kJson}},
        {"resolveSuggestion",
         [phone] { return APIService::resolveSuggestion(phone, QStringLiteral("sent"), QStringLiteral("r1")); },
         {"POST", "/api/inst1/conversations/" + enc + "/suggestion/resolve", q, R"({"action":"sent","aiRequestId":"r1"})", kJson}},
        {"resolveSuggestion edited",
         [phone] {
             // An empty request id is still sent as an empty string, while finalText appears only
             // when the fourth argument is given; the entry before this one has no such key. The
             // expected body goes through toUtf8 so that the Arabic text is compared as UTF-8
             // bytes.
             return APIService::resolveSuggestion(phone, QStringLiteral("edited"), QString(), QStringLiteral("نعم"));
         },
         {"POST", "/api/inst1/conversations/" + enc + "/suggestion/resolve", q,
          QStringLiteral(R"({"action":"edited","aiRequestId":"","finalText":"نعم"})").toUtf8(), kJson}},
        {"igResolveSuggestion",
         [id] { return APIService::igResolveSuggestion(id, QStringLiteral("dismissed"), QStringLiteral("r2")); },
         {"POST", "/api/inst1/ig/conversations/" + igEnc + "/suggestion/resolve", q,
          R"({"action":"dismissed","aiRequestId":"r2"})", kJson}},
        {"regenerateSuggestion", [phone] { return APIService::regenerateSuggestion(phone); },
         {"POST", "/api/inst1/conversations/" + enc + "/suggestion/regenerate", q, "", ""}},
    };
}

// Gives each test a signed-in store and a running server. APIService is called through static
// functions, so the base address and the cached Instagram pair outlive a fixture and have to be
// set again for each test.
class ConversationEndpointsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.useAsApiBase();
        // The instance name given here is the inst1 segment in the expected paths, and kToken is
        // the token in the queries.
        stores.signIn(QStringLiteral("inst1"), kToken);
        // Drops a pair cached by an earlier test. The avatar test relies on this: it expects an
        // empty address right after setup, although a login record exists.
        APIService::forgetIgCredentials();
    }
    void TearDown() override { APIService::forgetIgCredentials(); }

    // Uses EXPECT throughout, so one run reports every field that differs, each with the
    // operation's name. An empty contentType in the expectation means that a request without a
    // body must not announce a type.
    void expectRequest(const RecordedRequest& r, const Expected& e, const char* name)
    {
        EXPECT_EQ(r.method, e.method) << name;
        EXPECT_EQ(r.path, e.path) << name;
        EXPECT_EQ(r.rawQuery, e.rawQuery) << name;
        EXPECT_EQ(r.body, e.body) << name;
        EXPECT_EQ(r.header("Content-Type"), e.contentType) << name;
    }
    // Moves the base address to a port where nobody listens, so later calls get no response at
    // all. Nothing here switches back, so tests call it after their last check against the live
    // server; the next SetUp restores the address.
    void useClosedPort()
    {
        AppConfig::setApiBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(RecordingHttpServer::closedPort())));
    }

    ScopedFakeStores stores;
    RecordingHttpServer server;
};

} // namespace

TEST_F(ConversationEndpointsTest, EveryReplyMapOperation)
{
    for (const MapOp& op : mapOps()) {
        // Removes what the previous operation left behind, including its unchecked 409 request, so
        // that index 0 below belongs to this operation.
        server.requests.clear();
        // The reply's own fields must survive unchanged, even an empty list and a false value,
        // with _ok and _status added beside them.
        server.respond(200, R"({"data":[],"cleared":false})");
        EXPECT_EQ(await(op.run()), (QJsonObject{{"data", QJsonArray()}, {"cleared", false}, {"_ok", true}, {"_status", 200}}))
            << op.name;
        // Fatal on purpose, since the next line reads element 0. The exact count also catches an
        // operation that sends its request twice.
        ASSERT_EQ(server.requests.size(), 1) << op.name;
        expectRequest(server.requests[0], op.request, op.name);

        // A refusal keeps the backend's fields as well. Only _ok turns false, and _status carries
        // the 409, so a caller can still read the reason.
        server.respond(409, R"({"message":"Unsuccessful: locked","skipped":"budget"})");
        EXPECT_EQ(await(op.run()),
                  (QJsonObject{{"message", "Unsuccessful: locked"}, {"skipped", "budget"}, {"_ok", false}, {"_status", 409}}))
            << op.name;
    }
    useClosedPort();
    for (const MapOp& op : mapOps()) EXPECT_EQ(await(op.run()), APIService::_networkError()) << op.name;
}

TEST_F(ConversationEndpointsTest, NoLoginRecordSendsNothing)
{
    // Removes the login record that SetUp stored, which leaves the calls without an instance or a
    // token to build an address from.
    stores.secrets.values.clear();
    // Told as what it is: no refusal of the backend's and no lost connection.
    const ReplyMap unsent = APIService::_unsentError(SharedService::kNoLoginText);
    for (const MapOp& op : mapOps()) EXPECT_EQ(await(op.run()), unsent) << op.name;
    // A plain send returns a string and not a map, so the missing login shows up as the bare text
    // instead of being wrapped by _unsentError.
    EXPECT_EQ(await(APIService::sendMessage(QStringLiteral("1"), QStringLiteral("hi"))), SharedService::kNoLoginText);
    EXPECT_EQ(await(APIService::igReply(QStringLiteral("c"), QStringLiteral("hi"))), unsent);
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(ConversationEndpointsTest, KeysThatWouldBeEmptySendNothing)
{
    // An Instagram row without a conversation id or a WhatsApp row without a phone must never address
    // the collection itself (a DELETE on "/conversations" would be disastrous).
    for (const QString& key : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        // Percent-encoding leaves dots alone, and URL resolution removes dot segments:
        // /conversations/../thread would collapse to /thread. That is why "." and ".." are refused
        // just like an empty key. The calls are all started before the first one is awaited.
        const QList<QFuture<ReplyMap>> calls{
            APIService::deleteConversation(key),          APIService::igDeleteConversation(key),
            APIService::getConversationThread(key),       APIService::igGetConversationThread(key),
            APIService::markConversationRead(key),        APIService::igMarkConversationRead(key),
            APIService::setConversationMode(key, "off"),  APIService::setIgConversationMode(key, "off"),
            APIService::resolveSuggestion(key, "sent", "r"), APIService::igResolveSuggestion(key, "sent", "r"),
            APIService::regenerateSuggestion(key),        APIService::igReply(key, "hi"),
        };
        for (const auto& f : calls) EXPECT_EQ(await(f), APIService::_unsentError(APIService::refusedAddressText())) << key.toStdString();
    }
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(ConversationEndpointsTest, InstagramReplyCarriesAFreshIdempotencyKey)
{
    server.respond(200, R"({"success":true})");
    EXPECT_EQ(await(APIService::igReply(QStringLiteral("c1"), QStringLiteral("hello"))),
              (QJsonObject{{"success", true}, {"_ok", true}, {"_status", 200}}));
    // Repeats the same text to the same conversation, so the two recorded keys can be compared
    // part by part below.
    await(APIService::igReply(QStringLiteral("c1"), QStringLiteral("hello")));
    ASSERT_EQ(server.requests.size(), 2);
    const RecordedRequest& r = server.requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/api/inst1/ig/conversations/c1/reply");
    EXPECT_EQ(r.rawQuery, "token=tok%2Bsecret");
    EXPECT_EQ(r.header("Content-Type"), kJson);
    // Anchored at both ends, so it fixes the key order and rules out extra fields. The first group
    // is a time in microseconds, the second a hash of the text; \d+ also rejects a negative hash.
    const QRegularExpression shape(QStringLiteral(R"re(^\{"text":"hello","idempotencyKey":"app-(\d+)-(\d+)"\}$)re"));
    const auto first = shape.match(QString::fromUtf8(r.body));
    const auto second = shape.match(QString::fromUtf8(server.requests[1].body));
    ASSERT_TRUE(first.hasMatch()) << r.body.toStdString();
    ASSERT_TRUE(second.hasMatch());
    EXPECT_LT(first.captured(1).toLongLong(), second.captured(1).toLongLong());  // never the same key twice
    EXPECT_EQ(first.captured(2), second.captured(2));                            // same text, same hash
    // The hash has to stay below 2^31, so it fits a positive 32-bit signed integer.
    EXPECT_LT(first.captured(2).toLongLong(), 1LL << 31);
    const qint64 nowUs = QDateTime::currentMSecsSinceEpoch() * 1000;
    // Both values are microseconds, so 60e6 allows a difference of one minute. Present-day values
    // are near 1.8e15, below 2^53, so the conversion to double loses nothing.
    EXPECT_NEAR(double(first.captured(1).toLongLong()), double(nowUs), 60e6);

    server.respond(502, R"({"error":"Instagram refused"})");
    EXPECT_EQ(await(APIService::igReply(QStringLiteral("c1"), QStringLiteral("hello"))),
              (QJsonObject{{"error", "Instagram refused"}, {"_ok", false}, {"_status", 502}}));
    useClosedPort();
    EXPECT_EQ(await(APIService::igReply(QStringLiteral("c1"), QStringLiteral("hello"))), APIService::_networkError());

    // A burst of keys for one text within the same microsecond still differs.
    QSet<QString> keys;
    // The text is the same each time, so the hash part cannot tell the keys apart and the number
    // before it has to advance on every call. A set drops duplicates, so a single repeat would
    // leave fewer than 1000 entries.
    for (int i = 0; i < 1000; ++i) keys.insert(APIService::idempotencyKey(QStringLiteral("same")));
    EXPECT_EQ(keys.size(), 1000);
}

TEST_F(ConversationEndpointsTest, ChatAndGroupSendRequests)
{
    server.respond(200, R"({"message":"Message queued successfully"})");
    EXPECT_EQ(await(APIService::sendMessage(QStringLiteral("+97150, 97155"), QStringLiteral("مرحبا"))),
              "Message queued successfully");
    // The server still gives the same answer as for the chat, yet a group send that gets a 200
    // reports its own fixed text. The trailing comma yields a second, empty number in the body.
    EXPECT_EQ(await(APIService::sendMessage(QStringLiteral("g1@g.us,"), QStringLiteral("hi"), {.intervalTime = 7, .isGroupTab = true})),
              "Message Sent");
    ASSERT_EQ(server.requests.size(), 2);
    // The recipients travel twice: whole and encoded in the query, and split at the comma in the
    // body. The parts are not trimmed, so "+97150, 97155" becomes "+97150" and " 97155" with its
    // space. An interval of 2 applies when no options are passed.
    expectRequest(server.requests[0],
                  {"POST", "/api/inst1/messages/chat", "token=tok%2Bsecret&to=%2B97150%2C%2097155&priority=10&interval=2",
                   QStringLiteral(R"({"numbers":["+97150"," 97155"],"message":"مرحبا"})").toUtf8(), kJson},
                  "chat");
    expectRequest(server.requests[1],
                  {"POST", "/api/inst1/messages/group", "token=tok%2Bsecret&to=g1%40g.us%2C&priority=10&interval=7",
                   R"({"numbers":["g1@g.us",""],"message":"hi"})", kJson},
                  "group");
}

TEST_F(ConversationEndpointsTest, SendResults)
{
    struct Case {
        const char* name;
        bool group;
        int status;
        QByteArray body;
        MessageSendResult expected;
    };
    // The flag follows the status alone, so a 200 without a usable message is still true although
    // its text is "Error Sending". For groups, a 200 with any JSON, even a list, gives the fixed
    // text; other statuses, such as 201, use the backend's message as chats do.
    const QList<Case> cases{
        {"chat 200", false, 200, R"({"message":"Sent in background"})", {"Sent in background", true}},
        {"chat 200 without message", false, 200, R"({"ok":1})", {"Error Sending", true}},
        {"chat 200 message not text", false, 200, R"({"message":5})", {"Error Sending", true}},
        {"chat 200 not json", false, 200, "<html>", {"Error Sending", true}},
        {"chat 500 with message", false, 500, R"({"message":"Unsuccessful send"})", {"Unsuccessful send", false}},
        {"chat 500 without message", false, 500, R"({"error":"x"})", {"Error Sending", false}},
        {"chat 201", false, 201, R"({"message":"Created"})", {"Created", true}},
        {"group 200 any message", true, 200, R"({"message":"whatever"})", {"Message Sent", true}},
        {"group 200 list", true, 200, "[1]", {"Message Sent", true}},
        {"group 200 not json", true, 200, "nope", {"Error Sending", true}},
        {"group 201", true, 201, R"({"message":"Created"})", {"Created", true}},
        {"group 403", true, 403, R"({"message":"Unsuccessful: banned"})", {"Unsuccessful: banned", false}},
    };
    for (const Case& c : cases) {
        server.respond(c.status, c.body);
        const auto options = MessageSendOptions{.isGroupTab = c.group};
        EXPECT_EQ(await(APIService::sendMessageResult(QStringLiteral("1"), QStringLiteral("t"), options)), c.expected) << c.name;
        // Sends the same case again through the shorter call, which must return exactly the text
        // half of the full result and drop the flag.
        EXPECT_EQ(await(APIService::sendMessage(QStringLiteral("1"), QStringLiteral("t"), options)), c.expected.text) << c.name;
    }
    // No response gives the same text as an unreadable 200, so here only the false flag tells the
    // two apart.
    useClosedPort();
    EXPECT_EQ(await(APIService::sendMessageResult(QStringLiteral("1"), QStringLiteral("t"))),
              (MessageSendResult{"Error Sending", false}));
}

TEST_F(ConversationEndpointsTest, AttachmentSend)
{
    QTemporaryDir dir;
    // The name covers two rules at once: its quotes must appear as %22 inside the quoted filename
    // parameter, and the upper-case extension must still give application/pdf.
    const QString path = dir.filePath(QStringLiteral("Report \"Q1\".PDF"));
    {
        // The inner scope closes the file, which flushes its bytes to disk before the send reads
        // it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 bytes");
    }
    server.respond(200, R"({"message":"Document queued"})");
    EXPECT_EQ(await(APIService::sendMessageAttachment(QStringLiteral("+97150,97155"), QStringLiteral("كشف"), path, 2)),
              "Document queued");
    // The last argument selects the group path. Unlike a group text send, this one returns the
    // backend's own message.
    EXPECT_EQ(await(APIService::sendMessageAttachment(QStringLiteral("g1"), QString(), path, 9, true)), "Document queued");
    ASSERT_EQ(server.requests.size(), 2);
    const RecordedRequest& r = server.requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/api/inst1/messages/document");
    EXPECT_EQ(r.rawQuery, "token=tok%2Bsecret&interval=2");
    const QByteArray type = r.header("Content-Type");
    ASSERT_TRUE(type.startsWith("multipart/form-data; boundary="));
    // The boundary is not known in advance, so it is cut from the header after the first equals
    // sign and used to build the expected body. This also proves that header and body agree on it.
    const QByteArray boundary = type.mid(type.indexOf('=') + 1);
    // The text goes into the caption part while the message part is sent empty. The numbers stay
    // one unsplit string, and their plus is not escaped because multipart values are raw.
    const QByteArray expectedBody = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"numbers\"\r\n\r\n+97150,97155\r\n"
                                    "--" + boundary + "\r\nContent-Disposition: form-data; name=\"message\"\r\n\r\n\r\n"
                                    "--" + boundary + "\r\nContent-Disposition: form-data; name=\"caption\"\r\n\r\n" +
                                    QStringLiteral("كشف").toUtf8() + "\r\n"
                                    "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"Report %22Q1%22.PDF\"\r\n"
                                    "Content-Type: application/pdf\r\n\r\n%PDF-1.4 bytes\r\n"
                                    "--" + boundary + "--\r\n";
    EXPECT_EQ(r.body, expectedBody);
    EXPECT_EQ(server.requests[1].path, "/api/inst1/messages/group/document");
    EXPECT_EQ(server.requests[1].rawQuery, "token=tok%2Bsecret&interval=9");

    struct Case {
        int status;
        QByteArray body;
        QString expected;
    };
    // This call returns text only, so the status leaves no trace: a 500 with a text message gives
    // that message, while a 200 whose message is a number gives the fallback.
    const QList<Case> cases{
        {500, R"({"message":"Too large"})", "Too large"},
        {200, R"({"message":1})", "Error Sending Message"},
        {200, "not json", "Error Sending Message"},
        {404, "[]", "Error Sending Message"},
    };
    for (const Case& c : cases) {
        server.respond(c.status, c.body);
        EXPECT_EQ(await(APIService::sendMessageAttachment(QStringLiteral("1"), QString(), path, 2)), c.expected) << c.body.constData();
    }
    server.requests.clear();
    // The unreadable file is noticed before anything is sent. The error names just the file,
    // without its directory.
    EXPECT_EQ(await(APIService::sendMessageAttachment(QStringLiteral("1"), QString(), dir.filePath("missing.png"), 2)),
              "The file “missing.png” cannot be read. Nothing was sent.");
    EXPECT_TRUE(server.requests.isEmpty());
    useClosedPort();
    EXPECT_EQ(await(APIService::sendMessageAttachment(QStringLiteral("1"), QString(), path, 2)), "Error Sending Message");
}

TEST_F(ConversationEndpointsTest, InstagramAvatarAddress)
{
    // The address is built at once from the cached pair and never reads the store itself, so it is
    // empty until primeIgCredentials has loaded the record, even for a signed-in user.
    EXPECT_EQ(APIService::igAvatarUrl(QStringLiteral("r1")), "");
    stores.secrets.values.clear();
    await(APIService::primeIgCredentials());
    EXPECT_EQ(APIService::igAvatarUrl(QStringLiteral("r1")), "");  // no record: nothing cached

    stores.signIn(QStringLiteral("inst1"), kToken);
    await(APIService::primeIgCredentials());
    const QUrl url(APIService::igAvatarUrl(QStringLiteral("a/b c+d")));
    EXPECT_EQ(url.path(QUrl::FullyEncoded), "/api/inst1/ig/avatar");
    // The slash, space and plus in the reference must all be escaped. FullyEncoded is needed for
    // the check, because QUrl's default form may show some characters decoded.
    EXPECT_EQ(url.query(QUrl::FullyEncoded), "ref=a%2Fb%20c%2Bd&token=tok%2Bsecret");
    EXPECT_EQ(url.host(), "127.0.0.1");

    // A later record replaces the pair at the next prime; a prime that finds no record keeps it.
    stores.signIn(QStringLiteral("inst2"), QStringLiteral("t2"));
    await(APIService::primeIgCredentials());
    EXPECT_EQ(QUrl(APIService::igAvatarUrl(QStringLiteral("r"))).path(), "/api/inst2/ig/avatar");
    stores.secrets.values.clear();
    await(APIService::primeIgCredentials());
    EXPECT_EQ(QUrl(APIService::igAvatarUrl(QStringLiteral("r"))).path(), "/api/inst2/ig/avatar");
    // Priming reads the local store and building an address is plain text work, so neither may
    // cause a request.
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(ConversationEndpointsTest, TheAvatarPairFollowsLogoutAndTheNextSignInAtOnce)
{
    stores.signIn(QStringLiteral("inst1"), kToken);
    await(APIService::primeIgCredentials());
    // Shows that the pair was really cached; without this, the empty address after the logout
    // would prove nothing.
    ASSERT_TRUE(APIService::igAvatarUrl(QStringLiteral("r")).contains(u"inst1"));

    // Logged out: no address at all, before any screen primes again.
    await(SharedService::logout());
    EXPECT_EQ(APIService::igAvatarUrl(QStringLiteral("r")), QString());

    // Another business signs in: the very next address carries its pair, never the old token.
    server.respond(200, R"({"data":{"status":"valid"}})");
    // No prime stands between this sign-in and the next address, so validateInstance itself has to
    // replace the cached pair once the record is stored.
    ASSERT_EQ(await(APIService::validateInstance(QStringLiteral("inst2"), QStringLiteral("t2"))), SignInOutcome::Valid);
    const QUrl url(APIService::igAvatarUrl(QStringLiteral("r")));
    EXPECT_EQ(url.path(), "/api/inst2/ig/avatar");
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("token")), QStringLiteral("t2"));

    // A store that refuses the next record leaves the pair of the record it still holds.
    stores.secrets.failWrites = true;
    EXPECT_EQ(await(APIService::validateInstance(QStringLiteral("inst3"), QStringLiteral("t3"))), SignInOutcome::NotStored);
    EXPECT_EQ(QUrl(APIService::igAvatarUrl(QStringLiteral("r"))).path(), "/api/inst2/ig/avatar");
}

namespace {
// Qt's message handler is a plain function pointer and cannot capture a local list, so the target
// is passed through this pointer. While it is null, messages are dropped.
QStringList* g_logged = nullptr;
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (g_logged) g_logged->append(message);
}
} // namespace

TEST_F(ConversationEndpointsTest, NothingLoggedCarriesTheToken)
{
    QStringList logged;
    g_logged = &logged;
    const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
    await(APIService::primeIgCredentials());
    const QString avatar = APIService::igAvatarUrl(QStringLiteral("r1"));
    // Confirms that the token really is loaded and in use, so the search of the log below is
    // meaningful.
    EXPECT_TRUE(avatar.contains(QUrl::toPercentEncoding(kToken)));
    // A failure status with a body that is not JSON drives the calls down their error path; the
    // closed port later covers the case of no response.
    server.respond(500, "oops");
    for (const MapOp& op : mapOps()) await(op.run());
    await(APIService::sendMessage(QStringLiteral("1"), QStringLiteral("t")));
    useClosedPort();
    for (const MapOp& op : mapOps()) await(op.run());
    await(APIService::sendMessage(QStringLiteral("1"), QStringLiteral("t")));
    // The handler must be restored and the pointer cleared before the local list goes out of
    // scope. The checks up to here are non-fatal EXPECTs, so a failed one cannot return early and
    // skip this.
    qInstallMessageHandler(previous);
    g_logged = nullptr;
    for (const QString& line : logged) {
        EXPECT_FALSE(line.contains(kToken)) << line.toStdString();
        // The encoded form needs its own search: a logged address would contain tok%2Bsecret,
        // which does not match the raw tok+secret.
        EXPECT_FALSE(line.contains(QString::fromUtf8(QUrl::toPercentEncoding(kToken)))) << line.toStdString();
    }
}
