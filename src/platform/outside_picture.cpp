#include "platform/outside_picture.h"

#include <QBuffer>
#include <QImageReader>

namespace OutsidePicture {

QByteArray formatOf(QByteArrayView bytes)
{
    if (bytes.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n"))) return QByteArrayLiteral("png");
    if (bytes.startsWith(QByteArrayView("\xff\xd8\xff"))) return QByteArrayLiteral("jpeg");
    if (bytes.startsWith(QByteArrayView("GIF87a")) || bytes.startsWith(QByteArrayView("GIF89a")))
        return QByteArrayLiteral("gif");
    if (bytes.size() >= 12 && bytes.startsWith(QByteArrayView("RIFF")) && bytes.sliced(8, 4) == QByteArrayView("WEBP"))
        return QByteArrayLiteral("webp");
    return {};
}

int jpegScans(QByteArrayView bytes, int stopAfter)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    if (n < 2 || b[0] != 0xFF || b[1] != 0xD8) return 0;
    int scans = 0;
    qsizetype at = 2;
    while (at < n) {
        // The reader skips whatever stands before a marker (entropy-coded data, or garbage it warns
        // about), and any 0xFF fill bytes.
        while (at < n && b[at] != 0xFF) ++at;
        while (at < n && b[at] == 0xFF) ++at;
        if (at >= n) break;
        const unsigned char marker = b[at++];
        // A stuffed zero inside the data, a restart marker or TEM: no length follows.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        // The end of the picture, or a second start, where the reader stops.
        if (marker == 0xD9 || marker == 0xD8) break;
        if (at + 2 > n) break;
        const int length = (b[at] << 8) | b[at + 1];
        if (length < 2) break;
        if (marker == 0xDA && ++scans > stopAfter) break;
        at += length;
    }
    return scans;
}

QImage decode(const QByteArray& bytes, int maxEdge)
{
    const QByteArray format = formatOf(bytes);
    if (format.isEmpty() || maxEdge <= 0) return {};
    if (format == "jpeg" && jpegScans(bytes) > kMaxJpegScans) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Only the reader of that format, never one chosen from the content or a name.
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    // The largest picture allowed, at four bytes a pixel, and a little over.
    const qint64 edge = maxEdge;
    reader.setAllocationLimit(int(std::min<qint64>(edge * edge * 4 / (1024 * 1024) + 1, 1024)));
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maxEdge || size.height() > maxEdge) return {};
    QImage image;
    if (!reader.read(&image)) return {};
    // A GIF's reader tells the first frame's size but draws on the whole logical screen.
    if (image.width() > maxEdge || image.height() > maxEdge) return {};
    return image;
}

} // namespace OutsidePicture
