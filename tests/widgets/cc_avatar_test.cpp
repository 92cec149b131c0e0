// Avatar initials, and pictures fetched through ImageLoader from a loopback server.
#include "platform/image_loader.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/images.h"
#include "support/recording_http_server.h"
#include "support/stall_watch.h"
#include "theme/app_colors.h"
#include "widgets/cc_avatar.h"

#include <gtest/gtest.h>

namespace {
// ImageLoader is one instance shared by the whole process, so its memory is cleared on both sides
// of each test; a picture kept from one test would otherwise spare the next one its request and
// upset the counts. GoogleTest builds a new fixture for every test, so each also starts with its
// own server and an empty request list.
class AvatarPictures : public ::testing::Test {
protected:
    void SetUp() override { ImageLoader::instance().clear(); }
    void TearDown() override { ImageLoader::instance().clear(); }
    QString url(const char* path) const { return server.baseUrl().toString() + QLatin1String(path); }

    RecordingHttpServer server;
};

// The served pictures are of one solid colour, so a single pixel from the middle is enough to tell
// which one is shown.
QColor centre(const QImage& image) { return image.pixelColor(image.width() / 2, image.height() / 2); }
} // namespace

TEST(AvatarInitials, WordsGiveTheirFirstLettersAndRightToLeftNamesOneLetterAsItIs)
{
    // At most two words count, so the third name in "amira hassan khalil" is ignored, and blanks,
    // tabs and line breaks all separate words. Text with no word gives "?". Letters are
    // upper-cased, which can lengthen them: "ß" becomes "SS".
    struct Case { const char* name; const char* initials; };
    const Case cases[] = {
        {"amira hassan khalil", "AH"},
        {"  zoe  ", "Z"},
        {"Jo\t\n Park", "JP"},
        {"", "?"},
        {"   \t ", "?"},
        {"أحمد علي", "أ"},
        {"Ahmed علي", "A"},          // right to left anywhere: the first word's letter only
        {"שרה כהן", "ש"},
        {"\U0001F600 smile", "\U0001F600S"},  // an emoji stays one whole code point
        {"\U0001D400lpha beta", "\U0001D400B"},
        {"ßtraße", "SS"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCAvatar::_initials(QString::fromUtf8(c.name)), QString::fromUtf8(c.initials)) << c.name;
}

TEST_F(AvatarPictures, APictureReplacesTheInitialsAndIsFetchedOncePerAddress)
{
    server.respond(200, testutil::solidPng(Qt::blue), "image/png");
    CCAvatar first({"Jo Park", AppColors::gold, 44, url("a.png")});
    CCAvatar second({"Jo Park", AppColors::gold, 44, url("a.png")});  // waiting for the same address
    // The event loop has not run since the avatars were built, so no reply can have been delivered
    // yet.
    EXPECT_TRUE(first.picture().isNull());
    ASSERT_TRUE(testutil::waitFor([&] { return !first.picture().isNull() && !second.picture().isNull(); }));
    // Both avatars asked before the picture had arrived, so one request means that the second
    // joined the fetch in progress.
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_EQ(centre(first.grab().toImage()), QColor(Qt::blue));

    CCAvatar later({"Jo Park", AppColors::gold, 44, url("a.png")});  // ready at once from memory
    // Checked with no event loop turn after construction, so the picture can only come from
    // memory. The short spin that follows gives a needless second request time to reach the server
    // before the count is repeated.
    EXPECT_FALSE(later.picture().isNull());
    testutil::spin(50);
    EXPECT_EQ(server.requests.size(), 1);
    // Picture requests must carry neither cookies nor an authorization header.
    EXPECT_EQ(server.requests.at(0).header("Cookie"), QByteArray());
    EXPECT_EQ(server.requests.at(0).header("Authorization"), QByteArray());
}

TEST_F(AvatarPictures, MissingOrCorruptPicturesKeepTheInitials)
{
    server.setHandler([](const RecordedRequest& r) -> CannedResponse {
        if (r.path == "/missing.png") return {404, "not found", "text/plain", {}};
        // The status, the content type and the leading PNG signature all look right, so this case
        // fails only when the picture is decoded, unlike the 404 above.
        return {200, "\x89PNG\r\n\x1a\n garbage that is no picture", "image/png", {}};
    });
    CCAvatar missing({"Jo Park", AppColors::gold, 44, url("missing.png")});
    CCAvatar corrupt({"Jo Park", AppColors::gold, 44, url("corrupt.png")});
    ASSERT_TRUE(server.waitForRequests(2));
    // Nothing signals that a picture will not come, so after both requests have arrived the loop
    // runs a little longer to let the replies be handled.
    testutil::spin(100);
    EXPECT_TRUE(missing.picture().isNull());
    EXPECT_TRUE(corrupt.picture().isNull());
    CCAvatar initials({"Jo Park", AppColors::gold, 44, {}});
    // An avatar without an address is the reference: equal images show that the failed ones are
    // drawn exactly as if no picture had been asked for.
    EXPECT_EQ(missing.grab().toImage(), initials.grab().toImage());
}

TEST_F(AvatarPictures, AnotherAddressKeepsTheOldPictureUntilTheNewOneIsReady)
{
    server.setHandler([](const RecordedRequest& r) -> CannedResponse {
        return {200, testutil::solidPng(r.path == "/a.png" ? Qt::blue : Qt::red), "image/png", {}};
    });
    CCAvatar avatar({"Jo Park", AppColors::gold, 44, url("a.png")});
    ASSERT_TRUE(testutil::waitFor([&] { return !avatar.picture().isNull(); }));
    avatar.setOptions({"Jo Park", AppColors::gold, 44, url("b.png")});
    // Read straight after setOptions(), before the loop can deliver the red picture, so the avatar
    // must still hold the blue one instead of dropping back to its initials.
    EXPECT_EQ(centre(avatar.picture()), QColor(Qt::blue));
    ASSERT_TRUE(testutil::waitFor([&] { return centre(avatar.picture()) == QColor(Qt::red); }));
}

TEST_F(AvatarPictures, EmptyAndNonNetworkAddressesFetchNothing)
{
    server.respond(200, testutil::solidPng(Qt::blue), "image/png");
    const QString local = QStringLiteral("file://") + QStringLiteral(CC_SOURCE_DIR "/README.md");
    CCAvatar empty({"Jo Park", AppColors::gold, 44, {}});
    CCAvatar file({"Jo Park", AppColors::gold, 44, local});
    // The data address holds a complete, valid PNG, so the picture stays null because of the kind
    // of address and not because decoding failed.
    CCAvatar data({"Jo Park", AppColors::gold, 44, "data:image/png;base64," + testutil::solidPng(Qt::blue).toBase64()});
    CCAvatar resource({"Jo Park", AppColors::gold, 44, "qrc:/fonts/lucide.ttf"});
    testutil::spin(100);
    // The server would answer any request with a picture, but it cannot see file, data or resource
    // reads; the null pictures checked next cover those.
    EXPECT_TRUE(server.requests.isEmpty());
    for (CCAvatar* a : {&empty, &file, &data, &resource}) EXPECT_TRUE(a->picture().isNull()) << a->options().imageUrl.left(30).toStdString();
}

TEST_F(AvatarPictures, AScanBombKeepsTheInitialsWhileTheWindowKeepsAnsweringAndAPlainPictureShows)
{
    // A valid progressive JPEG whose 20,000 empty scans each cost a pass over its megapixel: seconds
    // of decoding, which the window must not wait for.
    const QByteArray bomb = testutil::scanBombJpeg(1024, 20000);
    server.setHandler([&](const RecordedRequest& r) -> CannedResponse {
        if (r.path == "/bomb.jpg") return {200, bomb, "image/jpeg", {}};
        return {200, testutil::solidPng(Qt::blue), "image/png", {}};
    });
    // The watch starts before the avatars are built, so it covers fetching and decoding from the
    // beginning.
    testutil::StallWatch stalls;
    stalls.start();
    CCAvatar hostile({"Jo Park", AppColors::gold, 44, url("bomb.jpg")});
    CCAvatar plain({"Amal Noor", AppColors::gold, 44, url("plain.png")});
    // The avatar gives no sign when its picture fails, so the test asks for the same address at
    // the same size, 44, and waits on that future; a null image marks the end of the attempt.
    const QFuture<QImage> settled = ImageLoader::instance().load(url("bomb.jpg"), 44);  // joins the avatar's
    EXPECT_TRUE(testutil::await(settled, 30000).isNull());
    ASSERT_TRUE(testutil::waitFor([&] { return !plain.picture().isNull(); }, 30000));
    stalls.stop();
    EXPECT_LE(stalls.longestCpuMs(), testutil::scaledBound(100)) << "the UI thread was held";
    // If the watch had never had a turn, the longest stall would be trivially small, so this shows
    // that the bound above was really measured.
    EXPECT_GT(stalls.turns(), 0);

    EXPECT_TRUE(hostile.picture().isNull());
    CCAvatar initials({"Jo Park", AppColors::gold, 44, {}});
    EXPECT_EQ(hostile.grab().toImage(), initials.grab().toImage());
    EXPECT_EQ(centre(plain.grab().toImage()), QColor(Qt::blue));
}
