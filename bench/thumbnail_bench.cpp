// Picking large pictures: the UI thread's longest stall while the thumbnails of three pictures (a
// 12-megapixel PNG, a 48-megapixel PNG, a 12-megapixel WebP) are made for the attachment strip,
// printed beside an anchor measured in the same run: the same decodes done in this process, one per
// turn of the event loop. A stall is the longest time between two turns of the loop, by the clock and
// by the UI thread's own processor time (which a busy machine does not inflate). Also the decoder's
// start, the console's executable beside a small executable that holds the decoder alone.
//   taskset -c 5,6 build-release/bench/thumbnail_bench [--quick]
#include "pages/v2/media_attachment_thumbnails.h"
#include "pages/v2/safe_image_view.h"
#include "platform/console_process.h"
#include "platform/thumbnail_decoder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

bool quick = false;

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A picture with the texture of a photo (gradients under fine noise), so that a decoder has as much
// to do as for a camera's.
QImage photoLike(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28);
            row[x] = qRgb((x * 255 / width + noise) & 0xFF, (y * 255 / height + noise) & 0xFF, ((x + y) / 16 + noise) & 0xFF);
        }
    }
    return image;
}

bool write(const QString& path, const char* format, int width, int height)
{
    QImageWriter writer(path, format);
    // Quick to write; a reader decodes it as it would a camera's file.
    writer.setQuality(QByteArray(format) == "png" ? 90 : 80);
    return writer.write(photoLike(width, height));
}

// The longest time between two turns of the event loop while `busy` holds, by the clock and by this
// thread's processor time; and how long until it no longer held.
struct Stall {
    double wallMs = 0;
    double cpuMs = 0;
    double doneMs = 0;
};

Stall watch(const std::function<void()>& start, const std::function<bool()>& busy)
{
    Stall stall;
    QElapsedTimer clock;
    double lastWall = 0;
    double lastCpu = threadCpuMs();
    const auto turn = [&] {
        const double wall = double(clock.nsecsElapsed()) / 1e6;
        const double cpu = threadCpuMs();
        stall.wallMs = std::max(stall.wallMs, wall - lastWall);
        stall.cpuMs = std::max(stall.cpuMs, cpu - lastCpu);
        lastWall = wall;
        lastCpu = cpu;
    };
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, turn);
    clock.start();
    tick.start();
    start();
    while (busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The turn that ended it counts too.
    turn();
    stall.doneMs = double(clock.nsecsElapsed()) / 1e6;
    return stall;
}

// The attachment strip as the console builds it after a pick: a tile per picture.
Stall console(const QStringList& pictures)
{
    MediaThumbnails::instance().clear();
    QWidget strip;
    auto* row = new QHBoxLayout(&strip);
    strip.resize(400, 100);
    strip.show();
    QList<SafeImageView*> tiles;
    const auto busy = [&] {
        return std::any_of(tiles.cbegin(), tiles.cend(),
                           [](SafeImageView* t) { return t->state() == SafeImageView::State::Checking; });
    };
    const Stall stall = watch(
        [&] {
            for (const QString& path : pictures) {
                tiles << new SafeImageView(path, 80, 80, ImageFit::Cover, &strip);
                row->addWidget(tiles.last());
            }
        },
        busy);
    for (SafeImageView* t : tiles)
        if (t->state() != SafeImageView::State::Shown) std::fprintf(stderr, "a tile was not shown: %s\n", qPrintable(t->path()));
    return stall;
}

// A tile painting the picture it is given.
struct AnchorTile : QWidget {
    QImage image;
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(rect(), image);
    }
};

// The same strip, its pictures decoded in this process one per turn of the loop.
Stall anchor(const QStringList& pictures)
{
    QWidget strip;
    auto* row = new QHBoxLayout(&strip);
    strip.resize(400, 100);
    strip.show();
    QList<AnchorTile*> tiles;
    qsizetype next = 0;
    QTimer turn;
    turn.setSingleShot(true);
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        const ThumbnailDecoder::Result r = ThumbnailDecoder::decodeHere(pictures[next], QSize(256, 256));
        if (r.outcome != ThumbnailDecoder::Outcome::Shown) std::fprintf(stderr, "not decoded: %s\n", qPrintable(pictures[next]));
        tiles[next]->image = r.image;
        tiles[next]->update();
        if (++next < pictures.size()) turn.start();
    });
    return watch(
        [&] {
            for (qsizetype i = 0; i < pictures.size(); ++i) {
                tiles << new AnchorTile;
                tiles.last()->setFixedSize(80, 80);
                row->addWidget(tiles.last());
            }
            turn.start();
        },
        [&] { return next < pictures.size(); });
}

// From starting the program as a decoder to its answer for a small picture.
double decoderStart(const QString& program, const QString& picture)
{
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.start(program, {QString::fromLatin1(ThumbnailDecoder::kArgument)});
    process.write(QByteArrayLiteral("{\"path\":\"") + picture.toUtf8() + "\",\"width\":64,\"height\":64}\n");
    while (!process.readAllStandardOutput().contains('\n') && process.waitForReadyRead(10000)) {}
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    process.closeWriteChannel();
    process.waitForFinished(5000);
    return ms;
}

void report(const char* figure, double console, double anchor, const char* target)
{
    std::printf("%-52s console %9.1f ms  anchor %9.1f ms  ratio %6.3f  (target %s)\n", figure, console, anchor,
                anchor > 0 ? console / anchor : 0.0, target);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) quick = quick || QByteArray(argv[i]) == "--quick";
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ConsoleProcess::setProgram(ThumbnailDecoder::kArgument, QStringLiteral(CC_CONSOLE));
    ThumbnailDecoder& decoder = ThumbnailDecoder::instance();

    QTemporaryDir dir;
    const QStringList pictures{dir.filePath("camera-12mp.png"), dir.filePath("camera-48mp.png"), dir.filePath("camera-12mp.webp")};
    const bool made = quick ? write(pictures[0], "png", 1200, 1000) && write(pictures[1], "png", 2400, 2000) &&
                                  write(pictures[2], "webp", 1200, 1000)
                            : write(pictures[0], "png", 4000, 3000) && write(pictures[1], "png", 8000, 6000) &&
                                  write(pictures[2], "webp", 4000, 3000);
    if (!made) {
        std::fprintf(stderr, "could not write the pictures\n");
        return 1;
    }
    const QString small = dir.filePath("small.png");
    photoLike(64, 48).save(small);
    std::printf("platform %s%s; pictures %s\n", qPrintable(QGuiApplication::platformName()),
                quick ? " (quick smoke run)" : "", quick ? "1.2, 4.8 and 1.2 MP" : "12, 48 and 12 MP");

    // Each round starts with no decoder running, as the first pick of a session does.
    decoder.setBounds(0, 50);
    const auto decoderGone = [&] {
        QElapsedTimer waited;
        waited.start();
        while (decoder.processId() != 0 && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    std::vector<double> cWall, cCpu, cDone, aWall, aCpu, aDone;
    const int rounds = quick ? 1 : 5;
    for (int i = 0; i < rounds; ++i) {
        decoderGone();
        const Stall c = console(pictures);
        const Stall a = anchor(pictures);
        cWall.push_back(c.wallMs);
        cCpu.push_back(c.cpuMs);
        cDone.push_back(c.doneMs);
        aWall.push_back(a.wallMs);
        aCpu.push_back(a.cpuMs);
        aDone.push_back(a.doneMs);
    }
    report("longest stall picking 3 pictures (clock)", median(cWall), median(aWall), "<= 1 frame, 16 ms");
    report("longest stall picking 3 pictures (UI thread time)", median(cCpu), median(aCpu), "<= 1 frame, 16 ms");
    report("all 3 thumbnails shown", median(cDone), median(aDone), "about the anchor");
    std::printf("  worst round: console %.1f ms, anchor %.1f ms (clock)\n", *std::max_element(cWall.begin(), cWall.end()),
                *std::max_element(aWall.begin(), aWall.end()));

    std::vector<double> consoleStart, smallStart;
    for (int i = 0; i < (quick ? 2 : 15); ++i) {
        consoleStart.push_back(decoderStart(QStringLiteral(CC_CONSOLE), small));
        smallStart.push_back(decoderStart(QStringLiteral(CC_SMALL_DECODER), small));
    }
    std::printf("%-52s console's executable %7.1f ms  small executable %7.1f ms\n", "decoder start to first answer",
                median(consoleStart), median(smallStart));
    return 0;
}
