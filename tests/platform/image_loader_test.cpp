// ImageLoader: what it refuses, what it sends and what it keeps.
#include "platform/image_loader.h"
#include "support/await.h"
#include "support/images.h"
#include "support/recording_http_server.h"

#include <gtest/gtest.h>

namespace {
class ImageLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = loader().limits();
        loader().clear();
    }
    void TearDown() override
    {
        loader().setLimits(saved);
        loader().clear();
    }
    static ImageLoader& loader() { return ImageLoader::instance(); }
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
    QFuture<QImage> b = loader().load(url("p.png"));
    EXPECT_EQ(testutil::await(a).size(), QSize(8, 8));
    EXPECT_EQ(testutil::await(b).size(), QSize(8, 8));
    EXPECT_TRUE(loader().cached(url("p.png")).has_value());
    EXPECT_TRUE(loader().load(url("p.png")).isFinished());
    EXPECT_EQ(server.requests.size(), 1);
}

TEST_F(ImageLoaderTest, NoCookieOrCredentialGoesAlong)
{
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
    limits.maxDimension = 64;
    limits.maxBytes = 64 * 1024;
    loader().setLimits(limits);
    server.setHandler([](const RecordedRequest& r) -> CannedResponse {
        if (r.path == "/wide.png") return {200, testutil::solidPng(Qt::green, 65, 10), "image/png", {}};
        if (r.path == "/heavy.png") return {200, testutil::solidPng(Qt::green, 8, 8) + QByteArray(70 * 1024, '\0'), "image/png", {}};
        return {200, testutil::solidPng(Qt::green, 64, 64), "image/png", {}};
    });
    EXPECT_TRUE(testutil::await(loader().load(url("wide.png"))).isNull());
    EXPECT_TRUE(testutil::await(loader().load(url("heavy.png"))).isNull());
    EXPECT_EQ(testutil::await(loader().load(url("fits.png"))).size(), QSize(64, 64));
}

TEST_F(ImageLoaderTest, AFailureIsNotAskedAgainAtOnceButIsRetriedLater)
{
    ImageLoader::Limits limits = saved;
    limits.failureMemoryMs = 150;
    loader().setLimits(limits);
    server.respond(404, "no", "text/plain");
    EXPECT_TRUE(testutil::await(loader().load(url("gone.png"))).isNull());
    EXPECT_TRUE(testutil::await(loader().load(url("gone.png"))).isNull());
    EXPECT_EQ(server.requests.size(), 1);
    testutil::spin(200);
    server.respond(200, testutil::solidPng(Qt::green, 4, 4), "image/png");
    EXPECT_FALSE(testutil::await(loader().load(url("gone.png"))).isNull());
    EXPECT_EQ(server.requests.size(), 2);
}
