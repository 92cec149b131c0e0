// ImageLoader: what it refuses, what it sends and what it keeps.
#include "platform/app_config.h"
#include "platform/http_client.h"
#include "platform/image_loader.h"
#include "support/await.h"
#include "support/images.h"
#include "support/raw_http_peer.h"
#include "support/recording_http_server.h"

#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// The tests drive the one shared ImageLoader against local servers with scripted answers, and
// judge it by three things: the image a future yields, what the cache holds, and the requests or
// connections the servers counted. A null image is the single sign of refusal and failure alike;
// nothing is thrown. The loader outlives each test, so the fixture empties it on both sides and
// puts back the limits a test changed. The API base address and the picture deadline are
// process-wide too, but the fixture does not cover them: a test that sets one must reset it at its
// end.
class ImageLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = loader().limits();
        loader().clear();
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after a failed ASSERT in the test body, so narrowed
        // limits cannot reach the next test.
        loader().setLimits(saved);
        loader().clear();
    }
    static ImageLoader& loader() { return ImageLoader::instance(); }
    // The path is given without its leading slash because the base address already ends in one:
    // "p.png" reaches the server as "/p.png".
    QString url(const char* path) const { return server.baseUrl().toString() + QLatin1String(path); }

    RecordingHttpServer server;
    ImageLoader::Limits saved;
};
} // namespace

TEST_F(ImageLoaderTest, OnlyHttpAndHttpsAddressesAreFetched)
{
    struct Case { QString address; bool allowed; };
    const Case cases[] = {
        {"http://127.0.0.1:8080/a.png", true},   {"HTTPS://example.test/a.png", true},
        {"file:///etc/passwd", false},           {"data:image/png;base64,AAAA", false},
        {"qrc:/fonts/lucide.ttf", false},        {":/fonts/lucide.ttf", false},
        {"ftp://example.test/a.png", false},     {"/relative/a.png", false},
        {"http:///no-host", false},              {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ImageLoader::isAllowed(c.address), c.allowed) << c.address.toStdString();

    QFuture<QImage> refused = loader().load(QStringLiteral("file:///etc/hostname"));
    EXPECT_TRUE(refused.isFinished());  // refused at once, nothing asked of the network
    EXPECT_TRUE(refused.result().isNull());
}

TEST_F(ImageLoaderTest, WaitersShareOneRequestAndLaterCallsAreServedFromMemory)
{
    server.respond(200, testutil::solidPng(Qt::green, 8, 8), "image/png");
    QFuture<QImage> a = loader().load(url("p.png"));
    // Asked before the event loop has run, so the first fetch is still under way and this call has
    // to join it.
    QFuture<QImage> b = loader().load(url("p.png"));
    EXPECT_EQ(testutil::await(a).size(), QSize(8, 8));
    EXPECT_EQ(testutil::await(b).size(), QSize(8, 8));
    EXPECT_TRUE(loader().cached(url("p.png")).has_value());
    // Finished without any await: the event loop had no turn in which a reply could have come, so
    // the picture is from memory. The count below covers all three loads.
    EXPECT_TRUE(loader().load(url("p.png")).isFinished());
    EXPECT_EQ(server.requests.size(), 1);
}

TEST_F(ImageLoaderTest, NoCookieOrCredentialGoesAlong)
{
    // Each answer sets a cookie for the whole host, so the second request would bring it back if
    // the loader kept cookies. The two addresses differ because a repeated one would be served
    // from memory and send nothing to look at.
    server.setHandler([](const RecordedRequest&) {
        CannedResponse r{200, testutil::solidPng(Qt::green, 4, 4), "image/png", {}};
        r.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("session=secret; Path=/")));
        return r;
    });
    testutil::await(loader().load(url("first.png")));
    testutil::await(loader().load(url("second.png")));
    ASSERT_EQ(server.requests.size(), 2);
    for (const RecordedRequest& r : server.requests) {
        EXPECT_EQ(r.header("Cookie"), QByteArray());
        EXPECT_EQ(r.header("Authorization"), QByteArray());
    }
}

TEST_F(ImageLoaderTest, PicturesOverTheByteOrPixelCapAreRefused)
{
    ImageLoader::Limits limits = saved;
    // The cap is inclusive and holds for each side: 65 x 10 is refused for its width alone, while
    // 64 x 64 passes.
    limits.maxDimension = 64;
    limits.maxBytes = 64 * 1024;
    loader().setLimits(limits);
    server.setHandler([](const RecordedRequest& r) -> CannedResponse {
        if (r.path == "/wide.png") return {200, testutil::solidPng(Qt::green, 65, 10), "image/png", {}};
        // A valid 8 x 8 picture with 71680 zero bytes after it. Its sides are well within 64, so
        // only the cap of 65536 bytes can refuse it.
        if (r.path == "/heavy.png") return {200, testutil::solidPng(Qt::green, 8, 8) + QByteArray(70 * 1024, '\0'), "image/png", {}};
        return {200, testutil::solidPng(Qt::green, 64, 64), "image/png", {}};
    });
    EXPECT_TRUE(testutil::await(loader().load(url("wide.png"))).isNull());
    EXPECT_TRUE(testutil::await(loader().load(url("heavy.png"))).isNull());
    EXPECT_EQ(testutil::await(loader().load(url("fits.png"))).size(), QSize(64, 64));
}

TEST_F(ImageLoaderTest, APictureIsDecodedAndKeptAtTheEdgeShownSoALargeOneCrowdsOutNoOther)
{
    // 4096² pixels in a few tens of kilobytes: whole, it would be 64 MiB, the whole default cache.
    ImageLoader::Limits limits = saved;
    // At four bytes a pixel the two reduced pictures take about 61 KiB and 30 KiB, so both fit in
    // 1 MiB. The large one kept whole would not.
    limits.cacheBytes = 1024 * 1024;
    loader().setLimits(limits);
    const QByteArray large = testutil::solidPng(Qt::darkCyan, 4096, 4096);
    // Keeps the case about decoded size: the download itself is small, so a byte count of the
    // reply would give no warning.
    ASSERT_LT(large.size(), 128 * 1024);
    server.setHandler([&](const RecordedRequest& r) -> CannedResponse {
        if (r.path == "/large.png") return {200, large, "image/png", {}};
        return {200, testutil::solidPng(Qt::green, 200, 100), "image/png", {}};
    });
    // The number is the length of the shorter side and the proportions stay: 200 x 100 at 88
    // becomes 176 x 88.
    EXPECT_EQ(testutil::await(loader().load(url("other.png"), 88)).size(), QSize(176, 88));
    EXPECT_EQ(testutil::await(loader().load(url("large.png"), 88)).size(), QSize(88, 88));
    EXPECT_TRUE(loader().cached(url("other.png"), 88).has_value()) << "pushed out by the large picture";
    EXPECT_TRUE(loader().cached(url("large.png"), 88).has_value());
    // Another edge is another decode, of the same address.
    EXPECT_FALSE(loader().cached(url("large.png"), 132).has_value());
    EXPECT_EQ(testutil::await(loader().load(url("large.png"), 132)).size(), QSize(132, 132));
}

TEST_F(ImageLoaderTest, AFailureIsNotAskedAgainAtOnceButIsRetriedLater)
{
    ImageLoader::Limits limits = saved;
    limits.failureMemoryMs = 150;
    loader().setLimits(limits);
    server.respond(404, "no", "text/plain");
    EXPECT_TRUE(testutil::await(loader().load(url("gone.png"))).isNull());
    // Falls within the 150 ms for which the failure is remembered, so it yields a null image
    // without a second request.
    EXPECT_TRUE(testutil::await(loader().load(url("gone.png"))).isNull());
    EXPECT_EQ(server.requests.size(), 1);
    // Longer than the 150 ms memory, so the next load must go to the server again, which by then
    // has a picture to give.
    testutil::spin(200);
    server.respond(200, testutil::solidPng(Qt::green, 4, 4), "image/png");
    EXPECT_FALSE(testutil::await(loader().load(url("gone.png"))).isNull());
    EXPECT_EQ(server.requests.size(), 2);
}

TEST_F(ImageLoaderTest, OnlyPngJpegWebpAndGifAreDecodedWhateverTheNameOrType)
{
    // An SVG's <image> would show a file of this machine as the customer's avatar.
    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("private.png"));
    // The file must exist and be readable as a picture. Without it an SVG that links to it would
    // come out empty anyway, and the cases below would pass without proving anything.
    ASSERT_TRUE(testutil::solid(Qt::red, 32, 32).save(local));
    auto svg = [](const QString& href) {
        return QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                              R"(width="32" height="32"><image xlink:href="%1" width="32" height="32"/></svg>)")
            .arg(href)
            .toUtf8();
    };
    const QImage photo = testutil::solid(Qt::darkCyan, 20, 10);
    struct Case {
        const char* path;
        QByteArray bytes;
        QByteArray type;
        bool shows;
    };
    // Name, declared type and content are mixed on purpose, so that only a check of the bytes gets
    // every row right. The BMP row matters because Qt can read that format by itself: it is
    // refused by the loader's own list, not by a missing decoder.
    const Case cases[] = {
        {"/a.png", testutil::encoded(photo, "PNG"), "image/png", true},
        {"/a.jpg", testutil::encoded(photo, "JPEG"), "image/jpeg", true},
        {"/a.webp", testutil::encoded(photo, "WEBP"), "image/webp", true},
        {"/a.gif", testutil::tinyGif(), "image/gif", true},
        {"/png-named.svg", testutil::encoded(photo, "PNG"), "image/svg+xml", true},  // the bytes decide
        {"/local.svg", svg(local), "image/svg+xml", false},
        {"/local-file-url.svg", svg(QUrl::fromLocalFile(local).toString()), "image/svg+xml", false},
        {"/svg-named.png", svg(local), "image/png", false},
        {"/stdin.png", svg(QStringLiteral("/dev/stdin")), "image/png", false},  // and nothing blocks
        {"/bitmap.png", testutil::encoded(photo, "BMP"), "image/png", false},
        {"/text.png", "not a picture", "image/png", false},
    };
    server.setHandler([&](const RecordedRequest& r) -> CannedResponse {
        for (const Case& c : cases)
            if (r.path == c.path) return {200, c.bytes, c.type, {}};
        return {404, "", "text/plain", {}};
    });
    for (const Case& c : cases) {
        const QImage image = testutil::await(loader().load(url(c.path + 1)));
        EXPECT_EQ(!image.isNull(), c.shows) << c.path;
        // 20 x 10 also tells the served photo from the 32 x 32 local file. The GIF comes from its
        // own helper rather than from the photo, so its size is not compared.
        if (c.shows && QByteArray(c.path) != "/a.gif") EXPECT_EQ(image.size(), QSize(20, 10)) << c.path;
    }
}

TEST_F(ImageLoaderTest, APictureThatCarriesTheLoginFollowsRedirectsOnItsOwnHostOnly)
{
    // A second loopback address, so that a redirect there changes the host and not just the port.
    RawHttpPeer elsewhere(QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(elsewhere.listening());
    const QByteArray png = testutil::solidPng(Qt::green, 6, 6);
    elsewhere.answer = [&](QTcpSocket* s, const RawRequest&) { RawHttpPeer::reply(s, 200, png); };
    RecordingHttpServer api;
    // Makes this server the backend: its addresses count as carrying the login even without a
    // token in the query, as "same.png" does below.
    api.useAsApiBase();
    // Both hosts send every picture on: to the other host with the path and query kept, or home.
    auto sendOn = [&](const RecordedRequest& r) -> CannedResponse {
        // Ends the chain. Without it a picture sent home would be redirected again and again.
        if (r.path.startsWith("/home/")) return {200, png, "image/png", {}};
        // "/api/p.png" with "token=tok1" goes to the other host as "api/p.png?token=tok1", so a
        // followed redirect would hand the token over. "/same.png" goes to "home/same.png" on the
        // backend.
        QByteArray to = r.path.startsWith("/api/") ? elsewhere.baseUrl().toEncoded() + r.path.mid(1) + "?" + r.rawQuery
                                                   : api.baseUrl().toEncoded() + "home/" + r.path.mid(1);
        if (r.path.contains("to-file")) to = "file:///etc/hostname";
        return {302, "", "text/plain", {{"Location", to}}};
    };
    api.setHandler(sendOn);
    server.setHandler(sendOn);

    struct Case {
        QString address;
        bool shows;
        int reachedElsewhere;  // connections the other host had by then
    };
    const Case cases[] = {
        // The backend's own Instagram avatar carries the instance and the token.
        {api.baseUrl().toString() + "api/inst1/ig/avatar?ref=r1&token=tok1", false, 0},
        // A same-host redirect of such a picture is followed.
        {api.baseUrl().toString() + "same.png", true, 0},
        // Another host's picture with a credential in its query.
        {server.baseUrl().toString() + "api/p.png?token=tok1", false, 0},
        // Another host's plain picture may move on to a third host,
        {server.baseUrl().toString() + "api/plain.png", true, 1},
        // but never to a file.
        {server.baseUrl().toString() + "to-file.png", false, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!testutil::await(loader().load(c.address)).isNull(), c.shows) << c.address.toStdString();
        // The count is never reset between cases: the plain picture adds the one connection, and
        // the file case after it must add none.
        EXPECT_EQ(elsewhere.connections, c.reachedElsewhere) << c.address.toStdString();
    }
    AppConfig::setApiBaseUrl(QUrl());
}

TEST(ImageLoaderLogin, WhatCountsAsCarryingTheLogin)
{
    AppConfig::setApiBaseUrl(QUrl(QStringLiteral("https://backend.example/")));
    // On the backend's origin any address counts, with the host compared without case and 443
    // taken as the default port of https; another scheme or port is another origin. Elsewhere the
    // name of a query parameter decides, as a whole: "TokenId" counts, but "tokens", a value
    // "token" or a path segment "token" does not.
    const QPair<const char*, bool> cases[] = {
        {"https://backend.example/api/inst1/ig/avatar?ref=a&token=t", true},
        {"https://BACKEND.example:443/media/a.png", true},
        {"http://backend.example/media/a.png", false},  // another origin (and refused as plain http)
        {"https://backend.example:8443/a.png", false},
        {"https://cdn.example/a.png?TokenId=x", true},
        {"https://cdn.example/a.png?instanceId=x", true},
        {"https://cdn.example/a.png?tokens=x&ref=token", false},
        {"https://cdn.example/token/a.png", false},
    };
    for (const auto& [address, carries] : cases)
        EXPECT_EQ(ImageLoader::carriesLogin(QUrl(QString::fromLatin1(address))), carries) << address;
    AppConfig::setApiBaseUrl(QUrl());
}

TEST_F(ImageLoaderTest, APictureThatTricklesIsGivenUpAtItsDeadline)
{
    // Never silent for long, so only the bound on the whole fetch ends it; the same bytes within
    // the deadline make the picture.
    const QByteArray png = testutil::solidPng(Qt::green, 4, 4);
    const QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(png.size()) +
                             "\r\n\r\n" + png;  // a byte every 10 ms: over a second in all
    RawHttpPeer peer;
    peer.answer = [&](QTcpSocket* s, const RawRequest&) { peer.trickle(s, reply, 10); };
    const QString address = peer.baseUrl().toString() + QStringLiteral("avatar.png");
    // At 10 ms a byte, 300 ms lets through about 30 bytes, which is still inside the headers. The
    // second deadline leaves ample time for the whole reply.
    for (const auto& [deadline, arrives] : {std::pair{300, false}, std::pair{60000, true}}) {
        // The second round asks for the address that has just failed, and a remembered failure
        // would answer it without a fetch.
        loader().clear();
        HttpClient::setPictureDeadline(std::chrono::milliseconds(deadline));
        const QImage image = testutil::await(loader().load(address), 20000);
        EXPECT_EQ(image.isNull(), !arrives) << deadline;
        // A null image alone would not show that the transfer stopped. The peer learns of the
        // closed connection only through the event loop, hence the wait.
        if (!arrives) EXPECT_TRUE(testutil::waitFor([&] { return peer.streamEnded(); })) << "the fetch held its connection";
    }
    HttpClient::setPictureDeadline({});
}

TEST_F(ImageLoaderTest, PicturesThatHangOnTheBackendsHostLeaveItsRequestsAConnection)
{
    // More pictures than a manager opens connections to one host, none of them ever answered, on
    // the host the API requests go to; the API answers at once.
    RawHttpPeer backend;
    backend.answer = [](QTcpSocket* s, const RawRequest& r) {
        if (!r.target.contains("/ig/avatar")) RawHttpPeer::reply(s, 200, "{}");
    };
    // Qt's network manager opens at most six connections to one host over HTTP/1.1, so eight
    // unanswered pictures fill them all and leave two in the queue.
    const int pictures = 8;
    QList<QFuture<QImage>> waiting;
    for (int i = 0; i < pictures; ++i)
        waiting << loader().load(backend.baseUrl().toString() + QStringLiteral("api/inst1/ig/avatar?ref=r%1&token=t").arg(i));
    // The API request may go out only once six pictures hold their connections; sent earlier, it
    // could find a free one and prove nothing.
    ASSERT_TRUE(testutil::waitFor([&] { return backend.requests.size() >= 6; })) << "the pictures went out";

    HttpRequest api;
    api.url = QUrl(backend.baseUrl().toString() + QStringLiteral("api/inst1/conversations"));
    // If API requests shared the pictures' connections, this one would queue behind them and the
    // wait would run out after three seconds.
    const HttpResponse reply = testutil::await(HttpClient::send(api), 3000);
    EXPECT_TRUE(reply.received);
    EXPECT_EQ(reply.status, 200);
    // Shows that the API reply came while the pictures were still pending, not because one of them
    // had ended and freed its connection.
    for (const QFuture<QImage>& f : waiting) EXPECT_FALSE(f.isFinished()) << "the pictures still wait";
}
