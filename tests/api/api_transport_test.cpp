// The transport against a recording HTTP server: the reply map, the network-error map, addressing,
// encoding and headers, and the four session operations.
#include "api/api_service.h"
#include "platform/app_config.h"
#include "support/await.h"
#include "support/fake_stores.h"
#include "support/raw_http_peer.h"
#include "support/recording_http_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QPointer>
#include <QTemporaryFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

using testutil::await;

namespace {

// Each test gets its own fake stores and a recording server set as the API base. No login is
// stored at the start: a test that needs one calls stores.signIn() itself.
class TransportTest : public ::testing::Test {
protected:
    void SetUp() override { server.useAsApiBase(); }
    ScopedFakeStores stores;
    RecordingHttpServer server;

    // Signs in, sets the one reply the server is to give, sends a plain instance call and returns
    // the map made of the reply. The path is of no matter here; only the status, body and content
    // type vary.
    ReplyMap getWith(int status, const QByteArray& body, const QByteArray& type = "application/json")
    {
        stores.signIn();
        server.respond(status, body, type);
        InstanceCall call;
        call.path = {QStringLiteral("conversations")};
        return await(APIService::callInstance(call));
    }
};

TEST_F(TransportTest, ReplyMapCases)
{
    // One reply and the whole map it must become. The comparison is of entire objects, so an extra
    // or missing key fails as much as a wrong value.
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        QByteArray type;
        QJsonObject expected;
    };
    // The transport's own keys win over the body's: a 200 with _ok false, _status 7 and
    // _unreadable true comes out with _ok true, _status 200 and no _unreadable, while "a" is kept.
    // A body that does not give a JSON object, such as the valid list [1,2], leaves _ok to the
    // status and adds _unreadable. So a 204 with no body is both ok and unreadable.
    const QList<Case> cases{
        {"404 with message", 404, R"({"message":"Not here"})", "application/json",
         {{"message", "Not here"}, {"_ok", false}, {"_status", 404}}},
        {"200 list", 200, "[1,2]", "application/json", {{"_ok", true}, {"_status", 200}, {"_unreadable", true}}},
        {"200 empty", 200, "", "application/json", {{"_ok", true}, {"_status", 200}, {"_unreadable", true}}},
        {"200 html", 200, "<html><body>hi</body></html>", "text/html",
         {{"_ok", true}, {"_status", 200}, {"_unreadable", true}}},
        {"200 with a number out of range", 200, R"({"a":1e400})", "application/json",
         {{"_ok", true}, {"_status", 200}, {"_unreadable", true}}},
        {"own _ok overwritten", 200, R"({"_ok":false,"_status":7,"_unreadable":true,"a":1})", "application/json",
         {{"a", 1}, {"_ok", true}, {"_status", 200}}},
        {"204", 204, "", "application/json", {{"_ok", true}, {"_status", 204}, {"_unreadable", true}}},
        {"500 object", 500, R"({"error":"boom"})", "application/json", {{"error", "boom"}, {"_ok", false}, {"_status", 500}}},
        {"bad utf-8 declared", 200, "{\"a\":\"\xff\xfe\"}", "application/json; charset=utf-8",
         {{"_ok", true}, {"_status", 200}, {"_unreadable", true}}},
        {"a byte that is not utf-8 after an escape", 200, "{\"a\":\"x\\\x9b\"}", "application/json",
         {{"_ok", true}, {"_status", 200}, {"_unreadable", true}}},
        {"utf-8 with a surrogate encoded", 200, "{\"a\":\"\xed\xa0\x80\"}", "application/json",
         {{"_ok", true}, {"_status", 200}, {"_unreadable", true}}},
        {"utf-8 led by a byte order mark", 200, "\xef\xbb\xbf{\"a\":\"caf\xc3\xa9\"}", "application/json; charset=UTF-8",
         {{"a", QString::fromUtf8("café")}, {"_ok", true}, {"_status", 200}}},
        {"latin-1 declared", 200, "{\"a\":\"caf\xe9\"}", "application/json; charset=ISO-8859-1",
         {{"a", QString::fromUtf8("café")}, {"_ok", true}, {"_status", 200}}},
    };
    for (const Case& c : cases) {
        // The name is printed on failure, since the line number alone would not tell which case it
        // was.
        EXPECT_EQ(getWith(c.status, c.body, c.type), c.expected) << c.name;
    }
}

// With nobody listening there is no HTTP status, so the map carries 0 and a fixed message. The
// admin message has no such map and comes back as an empty string.
TEST_F(TransportTest, ClosedPortGivesExactlyTheNetworkErrorMap)
{
    stores.signIn();
    AppConfig::setApiBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(RecordingHttpServer::closedPort())));
    InstanceCall call;
    call.path = {QStringLiteral("conversations")};
    const ReplyMap m = await(APIService::callInstance(call));
    EXPECT_EQ(m, (QJsonObject{{"_ok", false}, {"_status", 0}, {"message", "Network error. Please try again."}}));
    EXPECT_EQ(await(APIService::adminMessage()), QString());
}

// Operations that need the stored login must stop before the network, each in its own way of
// saying no: an unsent error map, an empty optional or false.
TEST_F(TransportTest, NoLoginRecordSendsNothing)
{
    InstanceCall call;
    call.path = {QStringLiteral("conversations")};
    // Told as what it is: neither a refusal of the backend's nor a lost connection.
    EXPECT_EQ(await(APIService::callInstance(call)), APIService::_unsentError(SharedService::kNoLoginText));
    EXPECT_FALSE(await(APIService::getQRCode()).has_value());
    EXPECT_FALSE(await(APIService::deleteAccount()));
    EXPECT_TRUE(server.requests.isEmpty());
    // Neither of these reads the record, so both still send.
    server.respond(200, R"({"data":"Hello"})");
    EXPECT_EQ(await(APIService::adminMessage()), QStringLiteral("Hello"));
    await(APIService::validateInstance(QStringLiteral("i"), QStringLiteral("t")));
    // Exactly the two calls just made: had any of the three earlier ones reached the server, the
    // count would be higher.
    EXPECT_EQ(server.requests.size(), 2);
}

// A record counts only when it is a JSON object with both ids as strings. The four values break
// that in turn: not JSON, a list, a number for instanceId, and no tokenId. Each must behave as if
// nobody had signed in.
TEST_F(TransportTest, InvalidStoredRecordCountsAsNone)
{
    for (const QString& stored : {QStringLiteral("not json"), QStringLiteral("[1]"), QStringLiteral("{\"instanceId\":5,\"tokenId\":\"t\"}"),
                                  QStringLiteral("{\"instanceId\":\"i\"}")}) {
        // The same key is written each round, so a value replaces the one before it.
        stores.secrets.values.insert(SharedService::kLoginKey, stored);
        EXPECT_FALSE(await(SharedService::isLoggedIn())) << stored.toStdString();
        InstanceCall call;
        call.path = {QStringLiteral("x")};
        EXPECT_EQ(await(APIService::callInstance(call)), APIService::_unsentError(SharedService::kNoLoginText));
    }
    EXPECT_TRUE(server.requests.isEmpty());
}

// A store that fails to read is kept apart from one that holds no record: the login is still
// there, so the user is told to try again and not that they are signed out.
TEST_F(TransportTest, AKeyringThatCannotBeReadIsToldAsSuchAndSendsNothing)
{
    stores.signIn();
    stores.secrets.failReads = true;
    InstanceCall call;
    call.method = "POST";
    call.path = {QStringLiteral("knowledge")};
    const ReplyMap reply = await(APIService::callInstance(call));
    // An unsent call has the same shape as a network failure, not ok and status 0; only the
    // message tells them apart.
    EXPECT_FALSE(Reply::ok(reply));
    EXPECT_EQ(Reply::status(reply), 0);
    EXPECT_EQ(Reply::message(reply, {}), QStringLiteral("Your saved login could not be read. unavailable Nothing was sent; please try again."));
    EXPECT_TRUE(server.requests.isEmpty());
    // The same read, once the store answers again, sends.
    stores.secrets.failReads = false;
    await(APIService::callInstance(call));
    // The count is one and not two, so the failed call was not queued and sent later.
    EXPECT_EQ(server.requests.size(), 1);
}

// The ids and values hold characters that mean something in an address. A "/" left as it is would
// split one segment in two, an "&" would end the token early, and a "+" in a query is read as a
// space by many servers.
TEST_F(TransportTest, AddressingEncodesSegmentsAndQueryValues)
{
    stores.signIn(QStringLiteral("inst 1"), QStringLiteral("a+b&c"));
    InstanceCall call;
    call.method = "POST";
    call.path = {QStringLiteral("conversations"), QStringLiteral("+97150 1/2"), QStringLiteral("read")};
    call.query = {{QStringLiteral("page"), QStringLiteral("3")}, {QStringLiteral("q"), QStringLiteral("x y+z=1")}};
    await(APIService::callInstance(call));
    ASSERT_EQ(server.requests.size(), 1);
    const RecordedRequest& r = server.requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/api/inst%201/conversations/%2B97150%201%2F2/read");
    // The token comes first and the call's own pairs follow in the order given. The comparison is
    // on the raw query, because a decoded one would hide how the values were escaped.
    EXPECT_EQ(r.rawQuery, "token=a%2Bb%26c&page=3&q=x%20y%2Bz%3D1");
    EXPECT_EQ(r.queryValue(QStringLiteral("token")), QStringLiteral("a+b&c"));
    // A call without a body declares no content type, and the credentials travel in the query
    // alone, not in a header or a cookie.
    EXPECT_TRUE(r.header("Content-Type").isEmpty());
    EXPECT_TRUE(r.header("Authorization").isEmpty());
    EXPECT_TRUE(r.header("Cookie").isEmpty());
}

// Such segments change which resource is addressed: conversations/.. resolves to the parent, and
// an empty id leaves the collection itself. With DELETE that could reach far more than one
// conversation, so the call is refused before sending.
TEST_F(TransportTest, DotSegmentsAndEmptyIdsAreRefused)
{
    stores.signIn();
    for (const QString& bad : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        InstanceCall call;
        call.method = "DELETE";
        call.path = {QStringLiteral("conversations"), bad};
        EXPECT_EQ(await(APIService::callInstance(call)), APIService::_unsentError(APIService::refusedAddressText()));
    }
    EXPECT_TRUE(server.requests.isEmpty());
}

// The keys are deliberately out of alphabetical order. QJsonObject keeps its keys sorted and would
// send alpha first, so the exact comparison shows that OrderedJson's insertion order reaches the
// wire. The Arabic value must go out as UTF-8 and not as escapes.
TEST_F(TransportTest, JsonBodyKeepsKeyOrderAndCarriesCharset)
{
    stores.signIn();
    InstanceCall call;
    call.method = "PUT";
    call.path = {QStringLiteral("conversations"), QStringLiteral("1"), QStringLiteral("mode")};
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("zeta"), 1).insert(QStringLiteral("alpha"), QStringLiteral("مرحبا")).insert(QStringLiteral("mid"), true);
    call.json = body;
    await(APIService::callInstance(call));
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests[0].header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(server.requests[0].body, QStringLiteral("{\"zeta\":1,\"alpha\":\"مرحبا\",\"mid\":true}").toUtf8());
}

TEST_F(TransportTest, ValidateInstance)
{
    // A reply and whether it signs the user in. That takes status 200, "valid" inside data, and
    // isDeactivated not true; an absent, false or null flag all pass. A "valid" outside data does
    // not count, nor does one sent with a 401.
    struct Case {
        int status;
        QByteArray body;
        bool expected;
    };
    const QList<Case> cases{
        {200, R"({"data":{"status":"valid"}})", true},
        {200, R"({"data":{"status":"valid","isDeactivated":false}})", true},
        {200, R"({"data":{"status":"valid","isDeactivated":null}})", true},
        {200, R"({"data":{"status":"valid","isDeactivated":true}})", false},
        {200, R"({"data":{"status":"invalid"}})", false},
        {200, R"({"status":"valid"})", false},
        {200, "not json", false},
        {401, R"({"data":{"status":"valid"}})", false},
    };
    for (const Case& c : cases) {
        // Cleared each round, so a record found below was stored by this case and not left by an
        // accepted one before it.
        stores.secrets.values.clear();
        server.respond(c.status, c.body);
        EXPECT_EQ(await(APIService::validateInstance(QStringLiteral("in+st"), QStringLiteral("to&k"))) == SignInOutcome::Valid,
                  c.expected)
            << c.body.constData();
        // The record is stored exactly when the instance is accepted, and with the ids as typed:
        // the escaping used in the query must not leak into the store.
        const auto stored = await(SharedService::loginDetails());
        EXPECT_EQ(stored.has_value(), c.expected);
        if (stored) EXPECT_EQ(*stored, (LoginRecord{QStringLiteral("in+st"), QStringLiteral("to&k")}));
    }
    // The server keeps the requests of all the rounds. They differ only in the reply, so the last
    // one stands for each of them.
    const RecordedRequest& r = server.requests.last();
    EXPECT_EQ(r.path, "/api/validate-instance");
    EXPECT_EQ(r.rawQuery, "instanceId=in%2Bst&token=to%26k");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
}

// Accepted by the backend but not kept is an outcome of its own, so that a screen need not blame
// the user's credentials for a failing store.
TEST_F(TransportTest, ValidateInstanceTellsARefusalFromAStoreThatWouldNotKeepTheRecord)
{
    stores.secrets.failWrites = true;
    server.respond(200, R"({"data":{"status":"valid"}})");
    EXPECT_EQ(await(APIService::validateInstance(QStringLiteral("i"), QStringLiteral("t"))), SignInOutcome::NotStored);
    EXPECT_FALSE(await(SharedService::loginDetails()).has_value());
    // A refusal stays a refusal even while the store is failing: nothing was accepted to store.
    server.respond(200, R"({"data":{"status":"invalid"}})");
    EXPECT_EQ(await(APIService::validateInstance(QStringLiteral("i"), QStringLiteral("t"))), SignInOutcome::Refused);
    // One write was tried, by the accepted sign-in. The refused one must not touch the store.
    EXPECT_EQ(stores.secrets.writes, 1);
}

// Only a 200 with readable JSON gives a value. The 500 carries a well-formed qrCode and is still
// dropped, so the status is checked as well as the body.
TEST_F(TransportTest, QrCode)
{
    stores.signIn(QStringLiteral("inst1"), QStringLiteral("tok1"));
    server.respond(200, R"({"qrCode":"abc","qrCodeUrl":"data:image/png;base64,AA=="})");
    const auto qr = await(APIService::getQRCode());
    ASSERT_TRUE(qr.has_value());
    EXPECT_EQ(qr->toObject().value(u"qrCode").toString(), QStringLiteral("abc"));
    EXPECT_EQ(server.requests[0].path, "/api/inst1/instance/qrCode");
    EXPECT_EQ(server.requests[0].rawQuery, "token=tok1");
    EXPECT_EQ(server.requests[0].header("Content-Type"), "application/json");

    server.respond(500, R"({"qrCode":"abc"})");
    EXPECT_FALSE(await(APIService::getQRCode()).has_value());
    server.respond(200, "<html>");
    EXPECT_FALSE(await(APIService::getQRCode()).has_value());
}

TEST_F(TransportTest, AdminMessage)
{
    // Only a string under data is a message; a number, null or a missing key gives an empty
    // string, as does the 500 further down even though its data is a string.
    const QList<QPair<QByteArray, QString>> cases{
        {R"({"data":"Maintenance tonight"})", QStringLiteral("Maintenance tonight")},
        {R"({"data":5})", QString()},
        {R"({"data":null})", QString()},
        {R"({})", QString()},
    };
    for (const auto& [body, expected] : cases) {
        server.respond(200, body);
        EXPECT_EQ(await(APIService::adminMessage()), expected) << body.constData();
    }
    server.respond(500, R"({"data":"x"})");
    EXPECT_EQ(await(APIService::adminMessage()), QString());
    const RecordedRequest& r = server.requests.last();
    EXPECT_EQ(r.path, "/api/admin-message");
    // This call is made without credentials: nothing is signed in here, and the query stays empty.
    EXPECT_TRUE(r.rawQuery.isEmpty());
    EXPECT_EQ(r.header("Content-Type"), "application/json");
}

// The flag is true for 200 and false for 201, so another success status is not taken as proof of a
// deletion. Both ids go in the query, as this path does not name the instance.
TEST_F(TransportTest, DeleteAccount)
{
    stores.signIn(QStringLiteral("inst1"), QStringLiteral("tok1"));
    server.respond(200, "{}");
    EXPECT_TRUE(await(APIService::deleteAccount()));
    EXPECT_EQ(server.requests[0].path, "/api/customer-delete-account");
    EXPECT_EQ(server.requests[0].rawQuery, "instanceId=inst1&token=tok1");
    server.respond(201, "{}");
    EXPECT_FALSE(await(APIService::deleteAccount()));
}

// None of these files is created by the test, so the type has to come from the name. No extension
// and an unknown one both fall back to the generic binary type.
TEST(MimeType, ByExtensionIgnoringCase)
{
    EXPECT_EQ(APIService::getMimeType(QStringLiteral("/tmp/photo.JPG")), QStringLiteral("image/jpeg"));
    EXPECT_EQ(APIService::getMimeType(QStringLiteral("/tmp/doc.pdf")), QStringLiteral("application/pdf"));
    EXPECT_EQ(APIService::getMimeType(QStringLiteral("/tmp/Clip.Mp4")), QStringLiteral("video/mp4"));
    EXPECT_EQ(APIService::getMimeType(QStringLiteral("/tmp/noext")), QStringLiteral("application/octet-stream"));
    EXPECT_EQ(APIService::getMimeType(QStringLiteral("/tmp/file.zzqq")), QStringLiteral("application/octet-stream"));
}

} // namespace

// A proxy on loopback that only counts who dials it and hangs up: with the API base on another
// host, any request that got out would come here, so these tests send nothing off this machine.
struct CountingProxy {
    QTcpServer server;
    int dials = 0;
    CountingProxy()
    {
        // No port is given, so the system picks a free one; it has to be listening before
        // serverPort() is read for the proxy below.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                // Counted before hanging up. The abort makes the client's request fail at once
                // instead of waiting for an answer that will not come.
                ++dials;
                s->abort();
                s->deleteLater();
            }
        });
        // The application proxy is global to the process, so the destructor has to put it back or
        // later tests would dial a server that is gone.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server.serverPort()));
    }
    // Also turns the lab option off again, which the test sets half-way. Being in the destructor,
    // this runs even when an assertion ends the test early.
    ~CountingProxy()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        AppConfig::setPlainHttpToOtherHosts(false);
    }
};

// First goes through the operations with the option off and counts no dials, then turns it on and
// counts some. The second half gives the first its meaning: it shows that a request which does
// leave is seen by the proxy.
TEST_F(TransportTest, APlainBaseOnAnotherHostSendsNothingUnlessTheLabOptionAllowsIt)
{
    stores.signIn();
    CountingProxy proxy;
    AppConfig::setApiBaseUrl(QUrl(QStringLiteral("http://backend.example.invalid/")));
    InstanceCall call;
    call.path = {QStringLiteral("conversations")};
    EXPECT_EQ(await(APIService::callInstance(call)), APIService::_unsentError(AppConfig::addressProblem()));
    EXPECT_EQ(await(APIService::validateInstance(QStringLiteral("i"), QStringLiteral("t"))), SignInOutcome::Refused);
    EXPECT_EQ(await(APIService::adminMessage()), QString());
    EXPECT_FALSE(await(APIService::deleteAccount()));
    await(APIService::primeIgCredentials());
    EXPECT_EQ(APIService::igAvatarUrl(QStringLiteral("ref")), QString());
    APIService::forgetIgCredentials();
    // A request built by hand is refused by the transport as well.
    HttpRequest raw;
    raw.url = QUrl(QStringLiteral("ws://backend.example.invalid/api/x"));
    EXPECT_FALSE(await(ApiTransport::sendPlain(raw)).response.has_value());
    // Lets the event loop run a little, so that a connection started in the background would have
    // reached the proxy before the count is read.
    testutil::spin(50);
    EXPECT_EQ(proxy.dials, 0);
    EXPECT_FALSE(AppConfig::addressProblem().isEmpty());

    // The same requests do leave (here, to the proxy) once plain addresses are allowed for a lab.
    AppConfig::setPlainHttpToOtherHosts(true);
    EXPECT_TRUE(AppConfig::addressProblem().isEmpty());
    // The request now leaves and the proxy hangs up on it, so the error is the network one and no
    // longer the unsent one.
    EXPECT_EQ(await(APIService::callInstance(call)), APIService::_networkError());
    EXPECT_GE(proxy.dials, 1);
}

// The connection succeeds, so no refusal ends the wait; only the transfer timeout does. It is cut
// to 200 ms for the test.
TEST_F(TransportTest, ABackendThatAcceptsAndNeverAnswersEndsInTheNetworkErrorMap)
{
    stores.signIn();
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> held;  // accepted and kept open, never answered
    QObject::connect(&silent, &QTcpServer::newConnection, &silent, [&] {
        while (QTcpSocket* s = silent.nextPendingConnection()) held << s;
    });
    AppConfig::setApiBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())));
    HttpClient::setTransferTimeout(std::chrono::milliseconds(200));
    InstanceCall call;
    call.path = {QStringLiteral("conversations")};
    const ReplyMap reply = await(APIService::callInstance(call));
    const bool flag = await(APIService::deleteAccount());
    // An empty value restores the default, as the last check confirms. The setting is shared by
    // the whole process, so it must not outlive the test.
    HttpClient::setTransferTimeout({});
    EXPECT_EQ(reply, APIService::_networkError());
    EXPECT_FALSE(flag);
    EXPECT_GE(held.size(), 1);
    EXPECT_EQ(HttpClient::transferTimeout(), HttpClient::kDefaultTransferTimeout);
}

TEST_F(TransportTest, AReplyThatTricklesIsGivenUpAtItsDeadlineAndAnUploadIsGivenLonger)
{
    // A byte every few milliseconds is never silent: only a bound on the whole exchange ends it.
    stores.signIn();
    RawHttpPeer peer;
    AppConfig::setApiBaseUrl(peer.baseUrl());
    // At 15 ms a byte about 26 bytes have come when 400 ms are over, which is still inside the
    // reply's headers. The upload's 30 s leave ample time for the same reply.
    HttpClient::setRequestDeadline(std::chrono::milliseconds(400));
    HttpClient::setUploadDeadline(std::chrono::milliseconds(30000));
    const QByteArray finished = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 15\r\n\r\n"
                                R"({"data":"late"})";  // about 1.5 s at 15 ms a byte
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write("photo bytes");
    // The upload is given the file by name, so the bytes have to be out of the write buffer first.
    file.flush();
    MultipartBody upload;
    upload.addField(QStringLiteral("caption"), QStringLiteral("hi"));
    ASSERT_TRUE(upload.addFile(QStringLiteral("file"), QStringLiteral("a.jpg"), "image/jpeg", file.fileName()));

    struct Case {
        const char* name;
        QByteArray reply;
        bool multipart;
        bool arrives;
    };
    const Case cases[] = {
        {"a request answered without end", RawHttpPeer::endlessReplyHead(), false, false},
        {"a request answered in full, past its deadline", finished, false, false},
        {"an upload answered in full, within its own deadline", finished, true, true},
    };
    for (const Case& c : cases) {
        // Replaced each round, as it holds references to this round's case. The await below
        // finishes before the case goes out of scope.
        peer.answer = [&](QTcpSocket* s, const RawRequest&) { peer.trickle(s, c.reply, 15); };
        HttpRequest request;
        request.method = c.multipart ? "POST" : "GET";
        request.url = peer.baseUrl().resolved(QUrl(QStringLiteral("api/inst1/conversations")));
        if (c.multipart) request.multipart = upload;
        // The await's own limit is far above the 400 ms deadline, so it is the client that gives
        // up and not the test.
        const HttpResponse response = await(HttpClient::send(request), 20000);
        EXPECT_EQ(response.received, c.arrives) << c.name;
        // The request did leave, so even an abandoned exchange must not be reported as unsent.
        EXPECT_TRUE(response.unsent.isEmpty()) << c.name;
        if (c.arrives) EXPECT_EQ(response.body, R"({"data":"late"})") << c.name;
        else EXPECT_TRUE(testutil::waitFor([&] { return peer.streamEnded(); })) << c.name << ": the client held on";
    }

    // An operation ended so is the network failure its screen shows.
    peer.answer = [&](QTcpSocket* s, const RawRequest&) { peer.trickle(s, RawHttpPeer::endlessReplyHead(), 15); };
    InstanceCall call;
    call.path = {QStringLiteral("conversations")};
    EXPECT_EQ(await(APIService::callInstance(call), 20000), APIService::_networkError());
    HttpClient::setRequestDeadline({});
    HttpClient::setUploadDeadline({});
    EXPECT_EQ(HttpClient::requestDeadline(), HttpClient::kDefaultRequestDeadline);
    EXPECT_EQ(HttpClient::uploadDeadline(), HttpClient::kDefaultUploadDeadline);
}

// The body is 24 bytes, one every 60 ms, so it takes about 1440 ms against a limit of 300 ms. Each
// gap is a fifth of the limit, and each byte starts the wait again.
TEST_F(TransportTest, ASlowAnswerThatKeepsSendingOutlastsTheTransferTimeout)
{
    // The limit is on silence, not on the whole answer: a body dribbled out over five times the
    // limit still arrives.
    stores.signIn();
    QTcpServer slow;
    ASSERT_TRUE(slow.listen(QHostAddress::LocalHost));
    const QByteArray body = R"({"data":"slow but sure"})";
    QTimer drip;
    QPointer<QTcpSocket> peer;
    int sent = 0;
    QObject::connect(&slow, &QTcpServer::newConnection, &slow, [&] {
        peer = slow.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [&] {
            peer->readAll();
            // readyRead can come more than once for one request. Once the drip runs the headers
            // are out, and writing them again would corrupt the body.
            if (drip.isActive()) return;
            peer->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\n\r\n");
            drip.start(60);
        });
    });
    QObject::connect(&drip, &QTimer::timeout, &slow, [&] {
        // Ends when the body is complete or the client has gone; the QPointer turns null when the
        // socket is deleted.
        if (!peer || sent >= body.size()) return drip.stop();
        peer->write(body.mid(sent, 1));
        ++sent;
    });
    AppConfig::setApiBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(slow.serverPort())));
    HttpClient::setTransferTimeout(std::chrono::milliseconds(300));
    InstanceCall call;
    call.path = {QStringLiteral("analytics")};
    const ReplyMap reply = await(APIService::callInstance(call), 10000);
    HttpClient::setTransferTimeout({});
    EXPECT_EQ(reply.value(u"data").toString(), QStringLiteral("slow but sure"));
    EXPECT_TRUE(Reply::ok(reply));
}
