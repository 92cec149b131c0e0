// The work an outside picture may cause: a JPEG's scans are counted by walking its segments before
// any reader sees it, and one with more than the bound is refused, however valid it is.
#include "platform/outside_picture.h"
#include "support/images.h"

#include <gtest/gtest.h>

namespace {

// The JPEG with `extra` copies of `insert` placed before its end of image.
QByteArray beforeEnd(const QByteArray& jpeg, const QByteArray& insert, int extra = 1)
{
    const qsizetype end = jpeg.lastIndexOf(QByteArrayView("\xff\xd9", 2));
    return jpeg.left(end) + insert.repeated(extra) + jpeg.mid(end);
}

QByteArray lastScanHeader(const QByteArray& jpeg)
{
    const qsizetype sos = jpeg.lastIndexOf(QByteArrayView("\xff\xda", 2));
    return jpeg.mid(sos, 2 + ((uchar(jpeg[sos + 2]) << 8) | uchar(jpeg[sos + 3])));
}

} // namespace

TEST(OutsidePictureScans, AJpegWithMoreScansThanTheBoundIsRefusedBeforeItIsDecoded)
{
    const QByteArray progressive = testutil::progressiveJpeg(64);
    const QByteArray scan = lastScanHeader(progressive);
    const int own = OutsidePicture::jpegScans(progressive);
    ASSERT_EQ(own, 10) << "a progressive JPEG as encoders write it";
    const int bound = OutsidePicture::kMaxJpegScans;
    struct Case {
        const char* road;
        QByteArray bytes;
        int scans;
        bool decodes;
    };
    const Case cases[] = {
        {"a baseline JPEG", testutil::encoded(testutil::solid(Qt::darkCyan, 64, 64), "JPEG"), 1, true},
        {"a progressive JPEG", progressive, own, true},
        {"empty scans up to the bound", testutil::scanBombJpeg(64, bound - own), bound, true},
        {"one scan past the bound", testutil::scanBombJpeg(64, bound - own + 1), bound + 1, false},
        {"many more: the count stops past the bound", testutil::scanBombJpeg(64, 5000), bound + 1, false},
        // The reader skips bytes that stand before a marker, and fill bytes, and reads on.
        {"scans behind garbage and fill bytes", beforeEnd(progressive, QByteArray("junk\xff\x00\xff\xff", 8) + scan, bound), bound + 1, false},
        // A restart marker has no length: the walk goes on past it.
        {"scans behind restart markers", beforeEnd(progressive, "\xff\xd3" + scan, bound), bound + 1, false},
        // What follows the end of the picture is never read.
        {"scans after the end of image", progressive + scan.repeated(bound), own, true},
        // The reader takes a length below 2 as no length and reads on from there; the walk cannot.
        {"scans behind a zero-length APP segment", beforeEnd(progressive, "\xff\xe1" + QByteArray(2, '\0') + scan, bound),
         OutsidePicture::kBrokenWalk, false},
        {"a comment of length 1 before the frame header", QByteArray("\xff\xd8\xff\xfe\x00\x01", 6) + progressive.mid(2),
         OutsidePicture::kBrokenWalk, false},
        {"a zero-length DNL segment", beforeEnd(progressive, "\xff\xdc" + QByteArray(2, '\0')), OutsidePicture::kBrokenWalk, false},
        {"cut inside a scan's header", testutil::scanBombJpeg(64, 3).chopped(5), OutsidePicture::kBrokenWalk, false},
        {"no JPEG", testutil::solidPng(Qt::darkCyan, 8, 8), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        EXPECT_EQ(OutsidePicture::jpegScans(c.bytes), c.scans);
        EXPECT_EQ(!OutsidePicture::decode(c.bytes, 4096).isNull(), c.decodes);
    }
}

TEST(OutsidePictureCost, APictureCostsWhatItShowsAndItsTextsNothing)
{
    // Each text chunk a few kilobytes, inflating to 256 KiB: the PNG reader would keep them all.
    const QByteArray texts = testutil::textChunkPng(testutil::solidPng(Qt::darkCyan, 40, 30), 8, 256 * 1024);
    EXPECT_EQ(OutsidePicture::withoutTexts(texts), testutil::solidPng(Qt::darkCyan, 40, 30));
    const QImage plain = OutsidePicture::decode(texts, 4096);
    EXPECT_EQ(plain.size(), QSize(40, 30));
    EXPECT_TRUE(plain.textKeys().isEmpty());

    const struct {
        const char* road;
        QByteArray bytes;
        int cover;
        QSize image;  // invalid: refused
    } cases[] = {
        {"a 4096² PNG of a few kilobytes, for an avatar", testutil::solidPng(Qt::darkCyan, 4096, 4096), 88, {88, 88}},
        {"a wide JPEG, its shorter side covering", testutil::encoded(testutil::solid(Qt::darkCyan, 2000, 1000), "JPEG"), 100, {200, 100}},
        {"a picture smaller than the box, whole", testutil::solidPng(Qt::darkCyan, 40, 30), 88, {40, 30}},
        {"a thin strip, never enlarged", testutil::solidPng(Qt::darkCyan, 4000, 10), 88, {4000, 10}},
        {"no box: whole", testutil::solidPng(Qt::darkCyan, 1000, 500), 0, {1000, 500}},
        {"a side past the bound, refused", testutil::solidPng(Qt::darkCyan, 4097, 8), 88, {}},
        // 43 bytes whose logical screen is 65,535 pixels a side, which the GIF reader would draw on.
        {"a GIF with a huge screen", testutil::gifWithScreen(65535, 65535), 88, {}},
        {"a GIF screen just past the bound", testutil::gifWithScreen(4097, 1), 88, {}},
        {"a GIF with a screen within it", testutil::gifWithScreen(300, 200), 88, {132, 88}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        const QImage image = OutsidePicture::decode(c.bytes, 4096, c.cover);
        if (c.image.isValid())
            EXPECT_EQ(image.size(), c.image);
        else
            EXPECT_TRUE(image.isNull());
    }
}
