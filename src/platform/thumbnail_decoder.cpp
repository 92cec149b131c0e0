#include "platform/thumbnail_decoder.h"

#include "platform/console_process.h"
#include "platform/future_utils.h"
#include "platform/outside_picture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include <sys/resource.h>
#include <unistd.h>

// The decoder's two sides speak in lines. A request is a JSON object (JSON, because a file name may
// hold a line break): {"path":…,"width":…,"height":…} for a file, or {"bytes":N,"edge":…,"cover":…}
// followed by the N bytes of an outside picture. An answer is one line, and for a picture its pixels right
// after it, rows of 32-bit premultiplied ARGB without padding (an outside picture's FULL is the size
// it was decoded at):
//   shown W H FULL_W FULL_H \n <W×H×4 bytes>
//   too-large FULL_W FULL_H \n
//   missing \n
//   undecodable \n

namespace {
// The decoder's own guard for what it allocates: a picture of kMaxPixels at 8 bytes a pixel (a 16-bit
// PNG is read as 64-bit RGBA) fits, anything larger is not allocated.
constexpr int kAllocationLimitMb = int(ThumbnailDecoder::kMaxPixels * 8 / (1024 * 1024)) + 1;
// A request names one path (PATH_MAX bytes, each escaped as at most six).
constexpr qsizetype kMaxRequest = 64 * 1024;
// An answer's line is a word and four numbers.
constexpr qsizetype kMaxAnswerLine = 96;

int defaultBound(ThumbnailDecoder::Lane lane)
{
    return lane == ThumbnailDecoder::Lane::Picked ? ThumbnailDecoder::kDecodeBoundMs : ThumbnailDecoder::kOutsideBoundMs;
}

// The process's data (heap and anonymous maps, where every picture and chunk buffer lives) bounded,
// so that an allocation past it fails and the decode with it. AddressSanitizer reserves terabytes of
// shadow memory as data, so a sanitizer build runs without the bound and relies on the decoder's own
// limits (text chunks stripped, pixels bounded).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CC_DECODER_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CC_DECODER_UNDER_ASAN 1
#endif
void boundMemory(int megabytes)
{
    if (!ThumbnailDecoder::boundsMemory() || megabytes <= 0) return;
    const rlim_t bytes = rlim_t(megabytes) * 1024 * 1024;
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_DATA, &limit);
}

bool tooLarge(const QSize& size) { return qint64(size.width()) * size.height() > ThumbnailDecoder::kMaxPixels; }

// The size within kMaxEdge on both sides, its shape kept (and no side below one pixel).
QSize withinMaxEdge(const QSize& size)
{
    const int edge = ThumbnailDecoder::kMaxEdge;
    if (size.width() <= edge && size.height() <= edge) return size;
    return size.scaled(edge, edge, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QByteArray answerOf(const ThumbnailDecoder::Result& r)
{
    using Outcome = ThumbnailDecoder::Outcome;
    switch (r.outcome) {
    case Outcome::Shown:
        return QByteArrayLiteral("shown ") + QByteArray::number(r.image.width()) + ' ' +
               QByteArray::number(r.image.height()) + ' ' + QByteArray::number(r.full.width()) + ' ' +
               QByteArray::number(r.full.height()) + '\n';
    case Outcome::TooLarge:
        return QByteArrayLiteral("too-large ") + QByteArray::number(r.full.width()) + ' ' +
               QByteArray::number(r.full.height()) + '\n';
    case Outcome::Missing: return QByteArrayLiteral("missing\n");
    case Outcome::Undecodable: break;
    }
    return QByteArrayLiteral("undecodable\n");
}

bool writeAll(int fd, const char* data, qsizetype length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, size_t(length));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        length -= written;
    }
    return true;
}
} // namespace

struct ThumbnailDecoder::Request {
    QString path;
    QSize box;
    cc::Deferred<Result> done;
    // An outside picture: its bytes (until they are sent), the longest side it may have and the box
    // it is decoded to cover.
    QByteArray bytes;
    int edge = 0;
    int cover = 0;
};

ThumbnailDecoder::ThumbnailDecoder(Lane lane) : m_lane(lane)
{
    m_bound = new QTimer(this);
    m_bound->setSingleShot(true);
    m_bound->setInterval(defaultBound(lane));
    // A decode past its bound: the process is stuck, and the picture is taken as undecodable.
    connect(m_bound, &QTimer::timeout, this, [this] {
        retire(m_process, false);
        finish({Outcome::Undecodable, {}, {}});
    });
    m_idle = new QTimer(this);
    m_idle->setSingleShot(true);
    m_idle->setInterval(kIdleMs);
    connect(m_idle, &QTimer::timeout, this, [this] {
        if (!m_current) retire(m_process, true);
    });
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { retire(m_process, false); });
}

ThumbnailDecoder& ThumbnailDecoder::instance(Lane lane)
{
    // They live as long as the process.
    static ThumbnailDecoder* const picked = new ThumbnailDecoder(Lane::Picked);
    static ThumbnailDecoder* const outside = new ThumbnailDecoder(Lane::Outside);
    static ThumbnailDecoder* const qrCode = new ThumbnailDecoder(Lane::QrCode);
    switch (lane) {
    case Lane::Outside: return *outside;
    case Lane::QrCode: return *qrCode;
    case Lane::Picked: break;
    }
    return *picked;
}

void ThumbnailDecoder::setBounds(int decodeMs, int idleMs)
{
    m_bound->setInterval(decodeMs > 0 ? decodeMs : defaultBound(m_lane));
    m_idle->setInterval(idleMs > 0 ? idleMs : kIdleMs);
}

bool ThumbnailDecoder::boundsMemory()
{
#ifdef CC_DECODER_UNDER_ASAN
    return false;
#else
    return true;
#endif
}

qint64 ThumbnailDecoder::processId() const
{
    return m_process && m_process->state() != QProcess::NotRunning ? m_process->processId() : 0;
}

QFuture<ThumbnailDecoder::Result> ThumbnailDecoder::decode(const QString& path, const QSize& box)
{
    auto* request = new Request{path, box.boundedTo(QSize(kMaxEdge, kMaxEdge)).expandedTo(QSize(1, 1)), {}, {}, 0, 0};
    const QFuture<Result> future = request->done.future();
    m_queue << request;
    sendNext();
    return future;
}

QFuture<QImage> ThumbnailDecoder::decodePicture(const QByteArray& bytes, int maxEdge, int cover)
{
    // What the decoder would refuse is refused here, with no process started for it.
    if (bytes.isEmpty() || bytes.size() > kMaxPictureBytes || maxEdge <= 0 ||
        OutsidePicture::formatOf(bytes).isEmpty())
        return cc::readyFuture(QImage());
    auto* request = new Request{{}, {}, {}, bytes, std::min(maxEdge, kMaxEdge), std::max(cover, 0)};
    const QFuture<QImage> future =
        cc::mapFuture(request->done.future(), [](const Result& r) { return r.outcome == Outcome::Shown ? r.image : QImage(); });
    m_queue << request;
    sendNext();
    return future;
}

void ThumbnailDecoder::sendNext()
{
    if (m_current || m_queue.isEmpty()) return;
    m_idle->stop();
    m_current = m_queue.takeFirst();
    if (!m_process) {
        auto* process = new QProcess(this);
        // Its messages (and a sanitizer's reports) go where the console's go; its output is the answers.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
            if (process == m_process) readAnswer();
        });
        connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
            emit processEnded(code, status == QProcess::CrashExit);
            lose(process);
        });
        connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart) return;  // the rest end in finished()
            emit processEnded(-1, false);
            lose(process);
        });
        m_process = process;
        m_answer.clear();
        ConsoleProcess::start(process, kArgument,
                              {QString::number(m_lane == Lane::Picked ? kPickedMemoryMb : kOutsideMemoryMb)});
        // A start that failed at once has already answered this request (and maybe sent the next).
        if (m_process != process) return;
    }
    // Kept until the process has started, when it is not yet.
    if (m_current->edge > 0) {
        const QJsonObject line{{"bytes", m_current->bytes.size()}, {"edge", m_current->edge}, {"cover", m_current->cover}};
        m_process->write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
        m_process->write(m_current->bytes);
        m_current->bytes.clear();  // the process's write buffer holds them now
    } else {
        const QJsonObject line{{"path", m_current->path}, {"width", m_current->box.width()}, {"height", m_current->box.height()}};
        m_process->write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    }
    m_bound->start();
}

void ThumbnailDecoder::readAnswer()
{
    m_answer += m_process->readAllStandardOutput();
    while (!m_answer.isEmpty()) {
        const qsizetype end = m_answer.indexOf('\n');
        const bool lineTooLong = end < 0 ? m_answer.size() > kMaxAnswerLine : end > kMaxAnswerLine;
        if (!m_current || lineTooLong) break;  // nothing was asked, or no answer reads like this
        if (end < 0) return;
        const QList<QByteArray> words = m_answer.left(end).split(' ');
        QList<int> numbers;
        bool numeric = true;
        for (qsizetype i = 1; i < words.size() && numeric; ++i) numbers << words[i].toInt(&numeric);
        if (!numeric) break;
        const QByteArray word = words.first();
        Result result{Outcome::Undecodable, {}, {}};
        qsizetype used = end + 1;
        if (word == "shown" && numbers.size() == 4) {
            const QSize size(numbers[0], numbers[1]);
            result.full = QSize(numbers[2], numbers[3]);
            if (size.isEmpty() || size != withinMaxEdge(size) || result.full.isEmpty() || tooLarge(result.full)) break;
            const int edge = m_current->edge;
            if (edge > 0 && (size.width() > edge || size.height() > edge || result.full != size)) break;
            const int cover = m_current->cover;
            // Past what covers the box: both sides would be longer than its edge.
            if (edge > 0 && cover > 0 && size.width() > cover && size.height() > cover) break;
            const qsizetype bytes = qsizetype(size.width()) * size.height() * 4;
            if (m_answer.size() < used + bytes) return;  // the pixels are still coming
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            if (image.isNull()) break;
            std::memcpy(image.bits(), m_answer.constData() + used, size_t(bytes));
            used += bytes;
            result = {Outcome::Shown, image, result.full};
        } else if (word == "too-large" && numbers.size() == 2) {
            result = {Outcome::TooLarge, {}, QSize(numbers[0], numbers[1])};
        } else if (word == "missing" && numbers.isEmpty()) {
            result.outcome = Outcome::Missing;
        } else if (word != "undecodable" || !numbers.isEmpty()) {
            break;
        }
        m_answer.remove(0, used);
        finish(result);
    }
    if (m_answer.isEmpty()) return;
    // Garbage: the process is out of step with its requests, so the picture it was on is lost with it.
    retire(m_process, false);
    if (m_current) finish({Outcome::Undecodable, {}, {}});
}

void ThumbnailDecoder::finish(Result result)
{
    m_bound->stop();
    Request* done = std::exchange(m_current, nullptr);
    if (!done) return;
    if (m_queue.isEmpty()) {
        if (m_process) m_idle->start();
    } else {
        sendNext();
    }
    // Last: a waiter may ask for the next picture at once.
    done->done.resolve(std::move(result));
    delete done;
}

void ThumbnailDecoder::lose(QProcess* process)
{
    process->deleteLater();
    if (process != m_process) return;  // retired before it ended
    m_process = nullptr;
    m_answer.clear();
    // Ended while decoding: a crash, or an exit without an answer.
    if (m_current) finish({Outcome::Undecodable, {}, {}});
}

void ThumbnailDecoder::retire(QProcess* process, bool graceful)
{
    if (!process) return;
    if (process == m_process) {
        m_process = nullptr;
        m_answer.clear();
    }
    if (process->state() == QProcess::NotRunning) return;
    if (!graceful) {
        process->kill();
        return;
    }
    // The end of its input is the decoder's sign to end; one that does not is ended.
    process->closeWriteChannel();
    QTimer::singleShot(m_bound->interval(), process, [process] { process->kill(); });
}

ThumbnailDecoder::Result ThumbnailDecoder::decodeHere(const QString& path, const QSize& asked)
{
    const QSize box = asked.boundedTo(QSize(kMaxEdge, kMaxEdge)).expandedTo(QSize(1, 1));
    if (path.isEmpty() || !QFileInfo(path).isFile()) return {Outcome::Missing, {}, {}};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kAllocationLimitMb);
    const QSize stored = reader.size();
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    QSize full = turned ? stored.transposed() : stored;
    if (stored.isValid() && tooLarge(stored)) return {Outcome::TooLarge, {}, full};
    if (stored.isValid() && !stored.isEmpty()) {
        // Decoded no larger than the box it covers (the reader turns the picture after scaling, so
        // the box is turned the same way).
        const QSize target = withinMaxEdge(stored.scaled(turned ? box.transposed() : box, Qt::KeepAspectRatioByExpanding));
        if (target.width() < stored.width()) reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull()) return {Outcome::Undecodable, {}, {}};
    if (!full.isValid() || full.isEmpty()) full = image.size();
    if (tooLarge(full)) return {Outcome::TooLarge, {}, full};
    if (image.size() != withinMaxEdge(image.size()))
        image = image.scaled(withinMaxEdge(image.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return {Outcome::Shown, image.convertToFormat(QImage::Format_ARGB32_Premultiplied), full};
}

int ThumbnailDecoder::run(int argc, char** argv)
{
    if (argc > 2) boundMemory(QByteArray(argv[2]).toInt());
    // Without an application object the image format plugins (JPEG, WebP, …) are not found.
    QCoreApplication app(argc, argv);
    QByteArray pending;
    // Reads on until `pending` holds at least `wanted` bytes; false when the console's side closed.
    auto readTo = [&pending](qsizetype wanted) {
        while (pending.size() < wanted) {
            char buffer[65536];
            const ssize_t read = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (read < 0 && errno == EINTR) continue;
            if (read <= 0) return false;  // the console closed its side, or is gone
            pending.append(buffer, read);
        }
        return true;
    };
    for (;;) {
        qsizetype end = pending.indexOf('\n');
        while (end < 0) {
            if (pending.size() > kMaxRequest) return 2;
            if (!readTo(pending.size() + 1)) return 0;
            end = pending.indexOf('\n');
        }
        const QJsonObject request = QJsonDocument::fromJson(pending.left(end)).object();
        pending.remove(0, end + 1);
        Result result{Outcome::Undecodable, {}, {}};
        if (request.contains(u"bytes")) {
            const qint64 length = request.value(u"bytes").toInteger();
            if (length <= 0 || length > kMaxPictureBytes) return 2;  // out of step with the console
            if (!readTo(length)) return 0;
            const QByteArray bytes = pending.left(length);
            pending.remove(0, length);
            const int edge = request.value(u"edge").toInt();
            if (edge > 0 && edge <= kMaxEdge) {
                const QImage image = OutsidePicture::decode(bytes, edge, request.value(u"cover").toInt());
                if (!image.isNull())
                    result = {Outcome::Shown, image.convertToFormat(QImage::Format_ARGB32_Premultiplied), image.size()};
            }
        } else {
            const QString path = request.value(u"path").toString();
            const QSize box(request.value(u"width").toInt(), request.value(u"height").toInt());
            if (!box.isEmpty()) result = decodeHere(path, box);
        }
        const QByteArray line = answerOf(result);
        if (!writeAll(STDOUT_FILENO, line.constData(), line.size())) return 0;
        if (result.outcome != Outcome::Shown) continue;
        const QImage& image = result.image;
        const qsizetype row = qsizetype(image.width()) * 4;
        for (int y = 0; y < image.height(); ++y)
            if (!writeAll(STDOUT_FILENO, reinterpret_cast<const char*>(image.constScanLine(y)), row)) return 0;
    }
}
