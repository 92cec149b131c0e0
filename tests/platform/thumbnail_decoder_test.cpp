// Picked pictures decoded at thumbnail size, and outside pictures from their bytes, by the console's
// executable in a process of its own: every outcome comes back through it, one process serves a run
// and ends cleanly when idle, it holds nothing of the console's login side, and a decoder that fails
// in any way costs one picture, never the console, while the next picture gets a fresh process.
#include "platform/console_process.h"
#include "platform/thumbnail_decoder.h"
#include "support/await.h"
#include "support/images.h"

#include <QFile>
#include <QImageWriter>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testutil::waitFor;
using Outcome = ThumbnailDecoder::Outcome;
using Lane = ThumbnailDecoder::Lane;

namespace {

// A line of /proc/PID/status ("VmHWM"), in kB; -1 when the process is gone.
qint64 statusKb(qint64 pid, const char* name)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(QByteArray(name) + ':')) return line.mid(qstrlen(name) + 1).trimmed().split(' ').first().toLongLong();
    return -1;
}

// The soft bound of the process's data segment, in bytes, from /proc/PID/limits ("" when unlimited).
QByteArray dataBound(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("Max data size")) {
            const QByteArray soft = line.mid(26).simplified().split(' ').first();
            return soft == "unlimited" ? QByteArray() : soft;
        }
    return {};
}

const QString kDecoder = QStringLiteral(CC_BINARY_DIR "/command-center");

QByteArray procFile(qint64 pid, const char* name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class DecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ConsoleProcess::setProgram(ThumbnailDecoder::kArgument, kDecoder);
    }
    void TearDown() override
    {
        ConsoleProcess::setProgram(ThumbnailDecoder::kArgument, kDecoder);
        for (const Lane lane : {Lane::Picked, Lane::Outside, Lane::QrCode}) ThumbnailDecoder::instance(lane).setBounds(0, 0);
    }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    QString smallPng(const char* name, int width = 40, int height = 30)
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(testutil::solidPng(Qt::darkCyan, width, height));
        return file.fileName();
    }
    // A stand-in for the decoder: a shell script.
    QString script(const char* name, const QByteArray& body)
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + '\n');
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file.fileName();
    }
    ThumbnailDecoder::Result await(const QFuture<ThumbnailDecoder::Result>& f, int ms = 30000)
    {
        return testutil::await(f, ms);
    }

    ThumbnailDecoder& decoder = ThumbnailDecoder::instance();
    QTemporaryDir dir;
};

TEST_F(DecoderTest, EveryOutcomeComesBackFromOneProcessThatHoldsNothingOfTheLoginAndEndsCleanlyWhenIdle)
{
    // 49 million pixels, a few hundred kilobytes on disk: a whole decode of it would hold a window for
    // seconds (and needs more than Qt's default allocation limit).
    ASSERT_TRUE(testutil::writeLargePng(path("large.png"), 7000, 7000));
    // A camera picture stored on its side, its orientation tag saying to turn it a quarter.
    QImageWriter turned(path("turned.jpg"));
    turned.setTransformation(QImageIOHandler::TransformationRotate90);
    QImage sideways(400, 200, QImage::Format_RGB32);
    sideways.fill(Qt::darkRed);
    ASSERT_TRUE(turned.write(sideways));
    // 8,000 × 6,300 is 50.4 million pixels, one bit each.
    QImage mono(8000, 6300, QImage::Format_Mono);
    mono.fill(0);
    ASSERT_TRUE(mono.save(path("huge.png"), "PNG"));
    {
        QFile text(path("notes.png"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a picture at all\n");
    }
    const struct {
        const char* road;
        QString path;
        QSize box;
        Outcome outcome;
        QSize image;
        QSize full;
        QColor centre;  // the shown picture's middle pixel, where the file's colour is exact
    } cases[] = {
        {"a large picture, scaled to cover the box", path("large.png"), {256, 256}, Outcome::Shown, {256, 256}, {7000, 7000},
         QColor(40, 90, 160)},
        {"a picture smaller than the box, whole", smallPng("small.png"), {256, 256}, Outcome::Shown, {40, 30}, {40, 30},
         QColor(Qt::darkCyan)},
        {"a thin strip, no edge past the longest", smallPng("strip.png", 20000, 10), {256, 256}, Outcome::Shown,
         {ThumbnailDecoder::kMaxEdge, 2}, {20000, 10}},
        {"a turned picture, as shown", path("turned.jpg"), {100, 100}, Outcome::Shown, {100, 200}, {200, 400}},
        {"a picture beyond the pixel limit", path("huge.png"), {256, 256}, Outcome::TooLarge, {}, {8000, 6300}},
        {"a file that is no picture", path("notes.png"), {256, 256}, Outcome::Undecodable, {}, {}},
        {"a file that is gone", path("gone.png"), {256, 256}, Outcome::Missing, {}, {}},
        {"a name with a line break", smallPng("two\nlines.png"), {256, 256}, Outcome::Shown, {40, 30}, {40, 30}},
    };
    QSignalSpy ended(&decoder, &ThumbnailDecoder::processEnded);
    decoder.setBounds(0, testutil::scaledBound(60000));
    qint64 pid = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        const ThumbnailDecoder::Result r = await(decoder.decode(c.path, c.box));
        EXPECT_EQ(r.outcome, c.outcome);
        if (c.image.isValid())
            EXPECT_EQ(r.image.size(), c.image);
        else
            EXPECT_TRUE(r.image.isNull());
        EXPECT_EQ(r.full, c.full);
        if (c.centre.isValid()) EXPECT_EQ(r.image.pixelColor(r.image.width() / 2, r.image.height() / 2), c.centre);
        if (!pid) pid = decoder.processId();
        EXPECT_EQ(decoder.processId(), pid) << "one process serves the whole run";
    }
    ASSERT_NE(pid, 0);
    EXPECT_NE(pid, QCoreApplication::applicationPid());
    EXPECT_EQ(procFile(pid, "cmdline"), kDecoder.toUtf8() + '\0' + ThumbnailDecoder::kArgument + '\0' +
                                            QByteArray::number(ThumbnailDecoder::kPickedMemoryMb) + '\0');
    const QByteArray maps = procFile(pid, "maps");
    ASSERT_FALSE(maps.isEmpty());
    // The module that reads the keyring and sends the console's requests is never loaded there.
    EXPECT_FALSE(maps.contains("libcc_network"));
    EXPECT_FALSE(maps.contains("libqt6keychain"));
    EXPECT_FALSE(maps.contains("libQt6Network"));

    // Idle, it ends by itself, and cleanly (a sanitizer's report would end it with another status).
    decoder.setBounds(0, 50);
    ASSERT_TRUE(await(decoder.decode(path("small.png"), {64, 64})).outcome == Outcome::Shown);
    ASSERT_TRUE(waitFor([&] { return decoder.processId() == 0 && !ended.isEmpty(); }, 10000));
    EXPECT_EQ(ended.last(), (QList<QVariant>{0, false}));
    EXPECT_TRUE(waitFor([&] { return procFile(pid, "maps").isEmpty(); }));
    // The next pick starts another.
    EXPECT_EQ(await(decoder.decode(path("small.png"), {64, 64})).outcome, Outcome::Shown);
    EXPECT_NE(decoder.processId(), pid);
}

TEST_F(DecoderTest, ADecoderThatFailsCostsItsPictureAndTheNextGetsAFreshOne)
{
    const QString picture = smallPng("fine.png");
    const struct {
        const char* road;
        QString program;
    } cases[] = {
        {"no such program", path("missing")},
        {"an exit before answering", script("exits", "read line; exit 3")},
        {"a crash on the request", script("crashes", "read line; kill -SEGV $$")},
        {"a hang", script("hangs", "read line; exec sleep 600")},
        {"an unknown answer", script("babbles", "read line; echo 'here you are'; exec sleep 600")},
        {"a picture larger than any answer", script("boasts", "read line; echo 'shown 5000 5000 5000 5000'; exec sleep 600")},
        {"a line that never ends", script("rambles", "read line; printf '%0200d' 7; exec sleep 600")},
    };
    // A hang is cut off at the bound; an idle decoder ends at once, so that each case starts its own.
    decoder.setBounds(testutil::scaledBound(3000), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        ASSERT_TRUE(waitFor([&] { return decoder.processId() == 0; }, 10000));
        ConsoleProcess::setProgram(ThumbnailDecoder::kArgument, c.program);
        QFuture<ThumbnailDecoder::Result> failing = decoder.decode(picture, {64, 64});
        const qint64 failed = decoder.processId();
        // Asked while the first is under way: served by a process of the real decoder.
        ConsoleProcess::setProgram(ThumbnailDecoder::kArgument, kDecoder);
        QFuture<ThumbnailDecoder::Result> next = decoder.decode(picture, {64, 64});
        EXPECT_EQ(await(failing).outcome, Outcome::Undecodable);
        const ThumbnailDecoder::Result r = await(next);
        EXPECT_EQ(r.outcome, Outcome::Shown);
        EXPECT_EQ(r.image.size(), QSize(40, 30));
        // The failed process is ended, not left behind.
        if (failed) EXPECT_TRUE(waitFor([&] { return procFile(failed, "maps").isEmpty(); }));
    }
}

TEST_F(DecoderTest, OutsidePicturesAreDecodedFromTheirBytesInTheSameProcessWithinTheirEdge)
{
    const QImage photo = testutil::solid(Qt::darkCyan, 40, 30);
    const struct {
        const char* road;
        QByteArray bytes;
        int edge;
        QSize image;  // invalid: refused
    } cases[] = {
        {"a PNG", testutil::encoded(photo, "PNG"), 64, {40, 30}},
        {"a WebP", testutil::encoded(photo, "WEBP"), 64, {40, 30}},
        {"a progressive JPEG", testutil::progressiveJpeg(48), 64, {48, 48}},
        {"a GIF", testutil::tinyGif(), 64, {1, 1}},
        {"a side past the edge", testutil::encoded(photo, "PNG"), 39, {}},
        {"a JPEG past the scan bound", testutil::scanBombJpeg(48, 200), 64, {}},
        {"a format that is not allowed", testutil::encoded(photo, "BMP"), 64, {}},
        {"a PNG's signature and garbage", QByteArray("\x89PNG\r\n\x1a\n garbage"), 64, {}},
    };
    decoder.setBounds(0, testutil::scaledBound(60000));
    ASSERT_EQ(await(decoder.decode(smallPng("first.png"), {64, 64})).outcome, Outcome::Shown);
    const qint64 pid = decoder.processId();
    ASSERT_NE(pid, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        const QImage image = testutil::await(decoder.decodePicture(c.bytes, c.edge), 30000);
        if (c.image.isValid())
            EXPECT_EQ(image.size(), c.image);
        else
            EXPECT_TRUE(image.isNull());
        if (c.image == QSize(40, 30)) EXPECT_EQ(image.pixelColor(20, 15), QColor(Qt::darkCyan));
        EXPECT_EQ(decoder.processId(), pid) << "one process serves files and outside pictures alike";
    }
    // What the decoder would refuse does not reach it.
    EXPECT_TRUE(decoder.decodePicture(QByteArray(ThumbnailDecoder::kMaxPictureBytes + 1, 'x'), 64).isFinished());
    EXPECT_TRUE(decoder.decodePicture("<svg/>", 64).isFinished());
}

TEST_F(DecoderTest, AnOutsidePictureWhoseDecodeHangsIsEndedAtTheBoundAndTheNextOneDecodes)
{
    decoder.setBounds(testutil::scaledBound(1000), 1);
    ASSERT_TRUE(waitFor([&] { return decoder.processId() == 0; }, 10000));
    ConsoleProcess::setProgram(ThumbnailDecoder::kArgument, script("hangs", "read line; exec sleep 600"));
    const QByteArray png = testutil::solidPng(Qt::darkCyan, 40, 30);
    QFuture<QImage> hanging = decoder.decodePicture(png, 64);
    const qint64 hung = decoder.processId();
    ConsoleProcess::setProgram(ThumbnailDecoder::kArgument, kDecoder);
    QFuture<QImage> next = decoder.decodePicture(png, 64);
    EXPECT_TRUE(testutil::await(hanging, 30000).isNull());
    EXPECT_EQ(testutil::await(next, 30000).size(), QSize(40, 30));
    if (hung) EXPECT_TRUE(waitFor([&] { return procFile(hung, "maps").isEmpty(); }));
}

TEST_F(DecoderTest, EachLaneHasItsOwnProcessBoundedInMemorySoThatAHangHoldsOnlyItsOwnLane)
{
    ThumbnailDecoder& outside = ThumbnailDecoder::instance(Lane::Outside);
    ThumbnailDecoder& qrCode = ThumbnailDecoder::instance(Lane::QrCode);
    const QByteArray png = testutil::solidPng(Qt::darkCyan, 40, 30);
    // An avatar whose decode hangs (for as long as the rest takes here).
    outside.setBounds(testutil::scaledBound(60000), 1);
    ASSERT_TRUE(waitFor([&] { return outside.processId() == 0; }, 10000));
    ConsoleProcess::setProgram(ThumbnailDecoder::kArgument, script("hangs", "read line; exec sleep 600"));
    QFuture<QImage> hanging = outside.decodePicture(png, 64);
    ConsoleProcess::setProgram(ThumbnailDecoder::kArgument, kDecoder);
    QFuture<QImage> avatar = outside.decodePicture(png, 64);
    // The picked file and the QR code are served meanwhile, each by its own process.
    decoder.setBounds(0, testutil::scaledBound(60000));
    qrCode.setBounds(0, testutil::scaledBound(60000));
    QFuture<ThumbnailDecoder::Result> picked = decoder.decode(smallPng("picked.png"), {64, 64});
    QFuture<QImage> qr = qrCode.decodePicture(png, 2048);
    EXPECT_EQ(await(picked).outcome, Outcome::Shown);
    EXPECT_EQ(testutil::await(qr, 30000).size(), QSize(40, 30));
    EXPECT_FALSE(hanging.isFinished()) << "held by the hanging avatar";
    const struct {
        const char* lane;
        qint64 pid;
        int megabytes;
    } lanes[] = {{"picked", decoder.processId(), ThumbnailDecoder::kPickedMemoryMb},
                 {"QR code", qrCode.processId(), ThumbnailDecoder::kOutsideMemoryMb}};
    EXPECT_NE(lanes[0].pid, lanes[1].pid);
    for (const auto& l : lanes) {
        SCOPED_TRACE(l.lane);
        ASSERT_NE(l.pid, 0);
        if (ThumbnailDecoder::boundsMemory()) EXPECT_EQ(dataBound(l.pid), QByteArray::number(qint64(l.megabytes) * 1024 * 1024));
    }
    // With the outside lane's own bound (which starts the running decode's afresh), the avatar behind
    // the hang waits a few seconds, not a picked file's twenty.
    QElapsedTimer clock;
    clock.start();
    outside.setBounds(0, 1);
    EXPECT_TRUE(testutil::await(hanging, 30000).isNull());
    EXPECT_EQ(testutil::await(avatar, 30000).size(), QSize(40, 30));
    EXPECT_LT(clock.elapsed(), testutil::scaledBound(ThumbnailDecoder::kOutsideBoundMs + 3000));
}

TEST_F(DecoderTest, TextChunksInflatingToGigabytesCostTheDecoderNothingAndItsBoundEndsWhatIsNotStripped)
{
    // 24 compressed text chunks of about 7 KB, each inflating to 7 MiB (under the PNG reader's own cap
    // of 8 MB a chunk): the reader keeps each, and Qt copies them into the picture's texts.
    const QByteArray bomb = testutil::textChunkPng(testutil::solidPng(Qt::darkCyan, 40, 30), 24, 7 * 1024 * 1024);
    ASSERT_LT(bomb.size(), 300 * 1024);
    ThumbnailDecoder& outside = ThumbnailDecoder::instance(Lane::Outside);
    outside.setBounds(0, testutil::scaledBound(60000));
    EXPECT_EQ(testutil::await(outside.decodePicture(bomb, 64), 30000).size(), QSize(40, 30));
    const qint64 pid = outside.processId();
    ASSERT_NE(pid, 0);
    // Its peak, the whole run included: a Qt process and a small picture.
    EXPECT_LT(statusKb(pid, "VmHWM"), 128 * 1024);

    // A picked file is read from its disk as it is: there the process's memory bound stops what the
    // reader allocates (the PNG reader drops the texts it has no memory for, or the decode ends),
    // which costs that picture at most.
    if (!ThumbnailDecoder::boundsMemory()) GTEST_SKIP() << "the decoder runs without its memory bound under AddressSanitizer";
    QFile file(path("texts.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(testutil::textChunkPng(testutil::solidPng(Qt::darkCyan, 40, 30), 150, 7 * 1024 * 1024));
    file.close();
    decoder.setBounds(0, testutil::scaledBound(60000));
    QFuture<ThumbnailDecoder::Result> texts = decoder.decode(file.fileName(), {64, 64});
    QFuture<ThumbnailDecoder::Result> next = decoder.decode(smallPng("next.png"), {64, 64});
    qint64 peakKb = 0;
    ASSERT_TRUE(waitFor([&] {
        if (const qint64 pid = decoder.processId()) peakKb = std::max(peakKb, statusKb(pid, "VmHWM"));
        return texts.isFinished();
    }, 60000));
    EXPECT_LT(peakKb, (ThumbnailDecoder::kPickedMemoryMb + 64) * 1024);
    const Outcome outcome = await(texts).outcome;
    EXPECT_TRUE(outcome == Outcome::Shown || outcome == Outcome::Undecodable);
    EXPECT_EQ(await(next).outcome, Outcome::Shown);
}

} // namespace
