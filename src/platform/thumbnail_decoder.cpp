#include "platform/thumbnail_decoder.h"

#include "platform/console_process.h"
#include "platform/future_utils.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include <unistd.h>

// The decoder's two sides speak in lines. A request is a JSON object: {"path":…,"width":…,"height":…}
// (JSON, because a file name may hold a line break). An answer is one line, and for a picture its
// pixels right after it, rows of 32-bit premultiplied ARGB without padding:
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
};

ThumbnailDecoder::ThumbnailDecoder()
{
    m_bound = new QTimer(this);
    m_bound->setSingleShot(true);
    m_bound->setInterval(kDecodeBoundMs);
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

ThumbnailDecoder& ThumbnailDecoder::instance()
{
    static ThumbnailDecoder* const decoder = new ThumbnailDecoder;  // lives as long as the process
    return *decoder;
}

void ThumbnailDecoder::setBounds(int decodeMs, int idleMs)
{
    m_bound->setInterval(decodeMs > 0 ? decodeMs : kDecodeBoundMs);
    m_idle->setInterval(idleMs > 0 ? idleMs : kIdleMs);
}

qint64 ThumbnailDecoder::processId() const
{
    return m_process && m_process->state() != QProcess::NotRunning ? m_process->processId() : 0;
}

QFuture<ThumbnailDecoder::Result> ThumbnailDecoder::decode(const QString& path, const QSize& box)
{
    auto* request = new Request{path, box.boundedTo(QSize(kMaxEdge, kMaxEdge)).expandedTo(QSize(1, 1)), {}};
    const QFuture<Result> future = request->done.future();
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
        ConsoleProcess::start(process, kArgument);
        // A start that failed at once has already answered this request (and maybe sent the next).
        if (m_process != process) return;
    }
    const QJsonObject line{{"path", m_current->path}, {"width", m_current->box.width()}, {"height", m_current->box.height()}};
    // Kept until the process has started, when it is not yet.
    m_process->write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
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
    // Without an application object the image format plugins (JPEG, WebP, …) are not found.
    QCoreApplication app(argc, argv);
    QByteArray pending;
    for (;;) {
        qsizetype end = pending.indexOf('\n');
        while (end < 0) {
            if (pending.size() > kMaxRequest) return 2;
            char buffer[4096];
            const ssize_t read = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (read < 0 && errno == EINTR) continue;
            if (read <= 0) return 0;  // the console closed its side, or is gone
            pending.append(buffer, read);
            end = pending.indexOf('\n');
        }
        const QJsonObject request = QJsonDocument::fromJson(pending.left(end)).object();
        pending.remove(0, end + 1);
        const QString path = request.value(u"path").toString();
        const QSize box(request.value(u"width").toInt(), request.value(u"height").toInt());
        const Result result = box.isEmpty() ? Result{Outcome::Undecodable, {}, {}} : decodeHere(path, box);
        const QByteArray line = answerOf(result);
        if (!writeAll(STDOUT_FILENO, line.constData(), line.size())) return 0;
        if (result.outcome != Outcome::Shown) continue;
        const QImage& image = result.image;
        const qsizetype row = qsizetype(image.width()) * 4;
        for (int y = 0; y < image.height(); ++y)
            if (!writeAll(STDOUT_FILENO, reinterpret_cast<const char*>(image.constScanLine(y)), row)) return 0;
    }
}
