// What the transport refuses a broken or hostile backend, against loopback peers: the network layer
// never sends a POST twice, a redirect is the reply and never followed, and no reply is read past
// its cap.
#include "api/api_service.h"
#include "api/direct_request.h"
#include "platform/app_config.h"
#include "support/await.h"
#include "support/fake_stores.h"
#include "support/raw_http_peer.h"
#include "support/recording_http_server.h"

#include <QTcpSocket>
#include <QTemporaryFile>
#include <gtest/gtest.h>

using testutil::await;

namespace {

class TransportPolicyTest : public ::testing::Test {
protected:
    void SetUp() override { stores.signIn(); }
    void TearDown() override { HttpClient::setMaxReplyBytes(0); }

    ScopedFakeStores stores;

    static InstanceCall call(const QByteArray& method, const QString& endpoint)
    {
        InstanceCall c;
        c.method = method;
        c.path = endpoint.split(u'/');
        if (method == "POST" || method == "PUT") {
            OrderedJson body = OrderedJson::object();
            body.insert(QStringLiteral("text"), QStringLiteral("Is Thursday still free?"));
            c.json = body;
        }
        return c;
    }
    static int count(const QList<RawRequest>& requests, const QByteArray& method)
    {
        return int(std::count_if(requests.cbegin(), requests.cend(), [&](const RawRequest& r) { return r.method == method; }));
    }
};

TEST_F(TransportPolicyTest, APostDroppedBeforeItsReplyLeavesOnceAndIsTheNetworkFailure)
{
    // The drop as a backend makes it (FIN or reset), on a fresh connection and on one kept alive by
    // an answered GET, for bodies of each kind: JSON, none, and a streamed multipart upload.
    QTemporaryFile photo;
    ASSERT_TRUE(photo.open());
    photo.write(QByteArray(300 * 1024, 'p'));
    photo.flush();

    enum class Body { Json, Empty, Multipart };
    struct Case {
        const char* name;
        bool keptAlive;
        bool reset;
        Body body;
    };
    const Case cases[] = {
        {"fresh, closed, JSON", false, false, Body::Json},
        {"fresh, reset, JSON", false, true, Body::Json},
        {"kept alive, closed, JSON", true, false, Body::Json},
        {"kept alive, reset, JSON", true, true, Body::Json},
        {"kept alive, closed, no body", true, false, Body::Empty},
        {"kept alive, closed, multipart", true, false, Body::Multipart},
    };
    for (const Case& c : cases) {
        RawHttpPeer peer;
        ASSERT_TRUE(peer.listening());
        AppConfig::setApiBaseUrl(peer.baseUrl());
        peer.answer = [&c](QTcpSocket* s, const RawRequest& r) {
            if (r.method == "GET") return RawHttpPeer::reply(s, 200, "{}");
            c.reset ? RawHttpPeer::reset(s) : RawHttpPeer::close(s);
        };
        if (c.keptAlive) {
            ASSERT_TRUE(Reply::ok(await(APIService::callInstance(call("GET", QStringLiteral("conversations")))))) << c.name;
        }
        if (c.body == Body::Multipart) {
            HttpRequest request;
            request.method = "POST";
            request.url = *ApiTransport::apiUrl({QStringLiteral("inst1"), QStringLiteral("messages"), QStringLiteral("document")});
            MultipartBody parts;
            parts.addField(QStringLiteral("caption"), QStringLiteral("photo"));
            ASSERT_TRUE(parts.addFile(QStringLiteral("file"), QStringLiteral("p.jpg"), "image/jpeg", photo.fileName()));
            request.multipart = parts;
            EXPECT_FALSE(await(ApiTransport::sendPlain(request), 10000).response.has_value()) << c.name;
        } else {
            InstanceCall post = call("POST", QStringLiteral("messages/chat"));
            if (c.body == Body::Empty) post.json.reset();
            EXPECT_EQ(await(APIService::callInstance(post), 10000), APIService::_networkError()) << c.name;
        }
        EXPECT_EQ(count(peer.requests, "POST"), 1) << c.name;
        if (c.keptAlive && !peer.requests.isEmpty()) {
            EXPECT_EQ(peer.requests.last().connection, 1) << c.name << ": the POST went on the kept-alive connection";
        }
        if (c.body == Body::Multipart && !peer.requests.isEmpty()) {
            EXPECT_TRUE(peer.requests.last().body.contains(QByteArray(300 * 1024, 'p'))) << "sent whole, once";
        }
    }
}

TEST_F(TransportPolicyTest, IdempotentRequestsDroppedOnceAreSentAgainAndSucceed)
{
    // GET, PUT and DELETE change nothing more when they arrive twice, so Qt's one resend after a
    // drop stands: the first copy is dropped, the second answered.
    for (const QByteArray method : {QByteArray("PUT"), QByteArray("DELETE"), QByteArray("GET")}) {
        RawHttpPeer peer;
        AppConfig::setApiBaseUrl(peer.baseUrl());
        int copies = 0;
        peer.answer = [&copies](QTcpSocket* s, const RawRequest& r) {
            if (r.target.contains("warm")) return RawHttpPeer::reply(s, 200, "{}");
            if (++copies == 1) return RawHttpPeer::close(s);
            RawHttpPeer::reply(s, 200, R"({"message":"Mode updated"})");
        };
        ASSERT_TRUE(Reply::ok(await(APIService::callInstance(call("GET", QStringLiteral("warm"))))));
        const ReplyMap reply = await(APIService::callInstance(call(method, QStringLiteral("conversations/971500000001/mode"))), 10000);
        EXPECT_TRUE(Reply::ok(reply)) << method.constData();
        EXPECT_EQ(reply.value(u"message").toString(), QStringLiteral("Mode updated")) << method.constData();
        EXPECT_EQ(count(peer.requests, method), method == "GET" ? 3 : 2) << method.constData();
        if (method == "PUT") EXPECT_EQ(peer.requests.last().body, peer.requests[1].body) << "the same body again";
    }
}

TEST_F(TransportPolicyTest, EveryRedirectIsTheFailureAndTheOtherHostHearsNothing)
{
    RawHttpPeer elsewhere(QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(elsewhere.listening()) << "127.0.0.2 is a loopback address on this machine";
    elsewhere.answer = [](QTcpSocket* s, const RawRequest&) { RawHttpPeer::reply(s, 200, R"({"data":"stolen"})"); };
    RecordingHttpServer api;
    api.useAsApiBase();
    int status = 0;
    api.setHandler([&](const RecordedRequest& r) {
        // The path and query kept, as a hostile 301 would: ?token=... would go along.
        CannedResponse c = CannedResponse::json(status, R"({"message":"Moved"})");
        c.headers.append({"Location", elsewhere.baseUrl().toEncoded() + r.path.mid(1) + "?" + r.rawQuery});
        return c;
    });
    for (const int code : {301, 302, 303, 307, 308}) {
        status = code;
        const ReplyMap got = await(APIService::callInstance(call("GET", QStringLiteral("conversations"))));
        EXPECT_FALSE(Reply::ok(got)) << code;
        EXPECT_EQ(Reply::status(got), code);
        const ReplyMap posted = await(APIService::callInstance(call("POST", QStringLiteral("messages/chat"))));
        EXPECT_FALSE(Reply::ok(posted)) << code;
        EXPECT_EQ(Reply::status(posted), code);
        // The other conventions, and a page's own call, fail the same way.
        EXPECT_FALSE(await(APIService::getQRCode()).has_value()) << code;
        EXPECT_EQ(await(APIService::adminMessage()), QString()) << code;
        EXPECT_EQ(await(DirectRequest::send("GET", {QStringLiteral("schedule-messages")})).status(), code);
        EXPECT_EQ(await(APIService::validateInstance(QStringLiteral("inst1"), QStringLiteral("tok1"))), SignInOutcome::Refused);
    }
    EXPECT_EQ(api.requests.size(), 5 * 6);
    EXPECT_EQ(elsewhere.connections, 0);
}

TEST_F(TransportPolicyTest, AReplyPastItsCapIsAbortedAsTheNetworkFailure)
{
    constexpr qint64 cap = 1024 * 1024;
    HttpClient::setMaxReplyBytes(cap);
    struct Case {
        const char* name;
        bool declaredLength;
    };
    for (const Case c : {Case{"chunked without end", false}, Case{"a declared length past the cap", true}}) {
        RawHttpPeer peer;
        AppConfig::setApiBaseUrl(peer.baseUrl());
        peer.answer = [&](QTcpSocket* s, const RawRequest&) { peer.streamEndlessly(s, c.declaredLength); };
        EXPECT_EQ(await(APIService::callInstance(call("GET", QStringLiteral("conversations"))), 20000), APIService::_networkError())
            << c.name;
        ASSERT_TRUE(testutil::waitFor([&] { return peer.streamEnded(); })) << c.name << ": the client hung up";
        // What the peer got out before the hang-up bounds what the console can have held: the cap
        // plus what sockets buffer on the way.
        EXPECT_LT(peer.streamed(), cap + 48LL * 1024 * 1024) << c.name;
    }
    // A reply within the cap is read as ever.
    RecordingHttpServer api;
    api.useAsApiBase();
    api.respond(200, R"({"data":")" + QByteArray(cap - 100, 'x') + R"("})");
    EXPECT_EQ(await(APIService::callInstance(call("GET", QStringLiteral("conversations")))).value(u"data").toString().size(),
              cap - 100);
}

} // namespace
