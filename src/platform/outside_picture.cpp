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

QImage decode(const QByteArray& bytes, int maxEdge)
{
    const QByteArray format = formatOf(bytes);
    if (format.isEmpty() || maxEdge <= 0) return {};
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
