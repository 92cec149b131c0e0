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
        {"cut inside a scan's header", testutil::scanBombJpeg(64, 3).chopped(5), own + 3, false},
        {"no JPEG", testutil::solidPng(Qt::darkCyan, 8, 8), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        EXPECT_EQ(OutsidePicture::jpegScans(c.bytes), c.scans);
        EXPECT_EQ(!OutsidePicture::decode(c.bytes, 4096).isNull(), c.decodes);
    }
}
