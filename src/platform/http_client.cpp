/*
 * Builds multipart upload bodies, keeps the process-wide transfer limits and hands requests to the
 * network module. A body is gathered as segments, either bytes in memory or a file's path and
 * size; opening it turns them into one seekable device that reads the files as the transfer
 * reaches them. Sending opens that device first, then passes it on with a policy made from the
 * limits of that moment. A request that cannot be handed over still resolves its future, with a
 * reply whose unsent text gives the reason.
 */
#include "platform/http_client.h"

#include "platform/future_utils.h"
#include "platform/network_module.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cstring>
#include <vector>

QByteArray HttpResponse::header(const QByteArray& name) const
{
    // The first match wins when a header is repeated. An absent header and one with an empty value
    // both give an empty result.
    for (const auto& [k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

namespace {
// The parts of a multipart body back to back, the files read where their bytes fall. Random access
// (so the network layer streams it rather than copying it whole), unbuffered so that reads follow
// the offset it keeps.
class MultipartDevice : public QIODevice {
public:
    // Holds either bytes or an open file, never both; start is its place in the whole body.
    struct Piece {
        QByteArray bytes;
        std::unique_ptr<QFile> file;
        qint64 start = 0;
        qint64 size = 0;
    };

    // The pieces must come with their start already set, in order and without gaps from 0, since
    // only the sizes are summed here.
    explicit MultipartDevice(std::vector<Piece> pieces) : m_pieces(std::move(pieces))
    {
        for (const Piece& p : m_pieces) m_size += p.size;
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }
    bool seek(qint64 pos) override
    {
        // A position equal to the size is allowed and means the end. The base class must move too,
        // or its own position would part from m_offset.
        if (pos < 0 || pos > m_size || !QIODevice::seek(pos)) return false;
        m_offset = pos;
        return true;
    }

protected:
    // Fills one read across as many pieces as it takes. With pieces of 100, 50 and 20 bytes, a
    // read of 100 at offset 90 takes 10, 50 and 20 and returns 80. A failure after some bytes
    // returns those bytes; the next read meets it again and returns -1.
    qint64 readData(char* data, qint64 maxSize) override
    {
        qint64 done = 0;
        // The search starts from the first piece on each call because a seek may have gone
        // backwards. Empty pieces are stepped over, as their end equals their start.
        auto piece = m_pieces.begin();
        while (done < maxSize && m_offset < m_size) {
            while (piece != m_pieces.end() && m_offset >= piece->start + piece->size) ++piece;
            if (piece == m_pieces.end()) break;
            const qint64 within = m_offset - piece->start;
            qint64 n = std::min(maxSize - done, piece->size - within);
            if (piece->file) {
                if (!piece->file->seek(within)) return done > 0 ? done : -1;
                n = piece->file->read(data + done, n);
                // A file that shrank while it was sent cannot fill its declared length.
                if (n <= 0) return done > 0 ? done : -1;
            } else {
                std::memcpy(data + done, piece->bytes.constData() + within, size_t(n));
            }
            done += n;
            m_offset += n;
        }
        return done;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::vector<Piece> m_pieces;
    qint64 m_size = 0;
    qint64 m_offset = 0;
};
} // namespace

MultipartBody::MultipartBody()
{
    m_boundary = "----MorvikBoundary" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

QByteArray MultipartBody::quoteParameter(const QString& value)
{
    QByteArray out;
    // Working on UTF-8 bytes is enough: the bytes of a multi-byte character are all above the
    // ASCII range, so none can match here.
    for (char c : value.toUtf8()) {
        if (c == '"') out += "%22";
        else if (c == '\r') out += "%0D";
        else if (c == '\n') out += "%0A";
        else out += c;
    }
    return out;
}

void MultipartBody::addBytes(const QByteArray& bytes)
{
    // An empty path marks a segment of bytes, so neighbouring fields and framing grow into one
    // segment, and a new one starts only after a file.
    if (!m_segments.isEmpty() && m_segments.last().path.isEmpty()) m_segments.last().bytes += bytes;
    else m_segments.append({bytes, {}, 0});
}

void MultipartBody::addField(const QString& name, const QString& value)
{
    addBytes("--" + m_boundary + "\r\n" + "Content-Disposition: form-data; name=\"" + quoteParameter(name) + "\"\r\n\r\n" +
             value.toUtf8() + "\r\n");
}

bool MultipartBody::addFile(const QString& name, const QString& fileName, const QByteArray& mimeType, const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) return false;
    // Opening the file proves more than its permissions do. Every check comes before the first
    // addBytes, so a refusal leaves no half-written part.
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) return false;
    QByteArray type = mimeType;
    // The type is written outside quotes, where a line break would end the header early.
    type.replace('\r', "").replace('\n', "");
    addBytes("--" + m_boundary + "\r\n" + "Content-Disposition: form-data; name=\"" + quoteParameter(name) +
             "\"; filename=\"" + quoteParameter(fileName) + "\"\r\n" + "Content-Type: " + type + "\r\n\r\n");
    // The size is fixed here and open() compares the file against it.
    m_segments.append({{}, path, probe.size()});
    addBytes("\r\n");
    return true;
}

QByteArray MultipartBody::contentType() const { return "multipart/form-data; boundary=" + m_boundary; }

std::unique_ptr<QIODevice> MultipartBody::open() const
{
    std::vector<MultipartDevice::Piece> pieces;
    qint64 at = 0;
    // Gives each piece the running total as its start: sizes 100, 50 and 20 start at 0, 100 and
    // 150.
    auto add = [&](MultipartDevice::Piece piece) {
        piece.start = at;
        at += piece.size;
        pieces.push_back(std::move(piece));
    };
    for (const Segment& s : m_segments) {
        if (s.path.isEmpty()) {
            add({s.bytes, nullptr, 0, s.bytes.size()});
            continue;
        }
        auto file = std::make_unique<QFile>(s.path);
        if (!file->open(QIODevice::ReadOnly) || file->size() != s.fileSize) return nullptr;
        add({{}, std::move(file), 0, s.fileSize});
    }
    // The closing boundary is made for each device and not stored in the segments, so a body can
    // be opened again or given more parts afterwards.
    const QByteArray closing = "--" + m_boundary + "--\r\n";
    add({closing, nullptr, 0, closing.size()});
    return std::make_unique<MultipartDevice>(std::move(pieces));
}

namespace {
std::chrono::milliseconds g_transferTimeout = HttpClient::kDefaultTransferTimeout;
std::chrono::milliseconds g_requestDeadline = HttpClient::kDefaultRequestDeadline;
std::chrono::milliseconds g_uploadDeadline = HttpClient::kDefaultUploadDeadline;
std::chrono::milliseconds g_pictureDeadline = HttpClient::kDefaultPictureDeadline;
qint64 g_maxReplyBytes = HttpClient::kDefaultMaxReplyBytes;

// Keeps each stored duration above zero.
std::chrono::milliseconds positiveOr(std::chrono::milliseconds value, std::chrono::milliseconds fallback)
{
    return value.count() > 0 ? value : fallback;
}
} // namespace

std::chrono::milliseconds HttpClient::transferTimeout() { return g_transferTimeout; }

void HttpClient::setTransferTimeout(std::chrono::milliseconds timeout)
{
    g_transferTimeout = positiveOr(timeout, kDefaultTransferTimeout);
}

std::chrono::milliseconds HttpClient::requestDeadline() { return g_requestDeadline; }
std::chrono::milliseconds HttpClient::uploadDeadline() { return g_uploadDeadline; }
std::chrono::milliseconds HttpClient::pictureDeadline() { return g_pictureDeadline; }

void HttpClient::setRequestDeadline(std::chrono::milliseconds deadline)
{
    g_requestDeadline = positiveOr(deadline, kDefaultRequestDeadline);
}

void HttpClient::setUploadDeadline(std::chrono::milliseconds deadline)
{
    g_uploadDeadline = positiveOr(deadline, kDefaultUploadDeadline);
}

void HttpClient::setPictureDeadline(std::chrono::milliseconds deadline)
{
    g_pictureDeadline = positiveOr(deadline, kDefaultPictureDeadline);
}

qint64 HttpClient::maxReplyBytes() { return g_maxReplyBytes; }

void HttpClient::setMaxReplyBytes(qint64 bytes) { g_maxReplyBytes = bytes > 0 ? bytes : kDefaultMaxReplyBytes; }

bool HttpClient::mayResend(const QByteArray& method)
{
    // Upper-casing lets "get" count as GET. A method not listed, such as PATCH, is not resent.
    const QByteArray m = method.toUpper();
    return m == "GET" || m == "HEAD" || m == "PUT" || m == "DELETE";
}

TransferPolicy HttpClient::policyFor(const HttpRequest& request)
{
    // The values follow the field order of TransferPolicy. The first two share a type, so swapping
    // them would still compile.
    return TransferPolicy{g_transferTimeout, request.multipart ? g_uploadDeadline : g_requestDeadline, g_maxReplyBytes,
                          mayResend(request.method)};
}

QFuture<HttpResponse> HttpClient::send(const HttpRequest& request)
{
    cc::Deferred<HttpResponse> d;
    std::unique_ptr<QIODevice> upload;
    if (request.multipart) {
        // Opened before the network module is asked for, so an unreadable file is reported first.
        // Without a multipart body, upload stays null.
        upload = request.multipart->open();
        if (!upload) {
            // A file went away, or changed, since the request was built.
            HttpResponse none;
            none.unsent = QStringLiteral("A file to upload can no longer be read. Nothing was sent.");
            d.resolve(none);
            return d.future();
        }
    }
    if (NetworkModule* network = NetworkModule::instance())
        network->send(request, std::move(upload), policyFor(request), [d](const HttpResponse& r) { d.resolve(r); });
    else {
        HttpResponse none;
        none.unsent = QStringLiteral("The console's network module could not be loaded. Nothing was sent.");
        d.resolve(none);
    }
    return d.future();
}
