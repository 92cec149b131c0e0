#include "platform/outside_picture.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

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
        // A length below 2 (which the reader takes as no length and reads on after) or a segment cut
        // off: the walk would no longer see what the reader sees.
        if (at + 2 > n) return kBrokenWalk;
        const int length = (b[at] << 8) | b[at + 1];
        if (length < 2 || at + length > n) return kBrokenWalk;
        if (marker == 0xDA && ++scans > stopAfter) break;
        at += length;
    }
    return scans;
}

QByteArray withoutTexts(const QByteArray& png)
{
    constexpr qsizetype kSignature = 8;
    if (png.size() < kSignature) return png;
    QByteArray kept = png.left(kSignature);
    qsizetype at = kSignature;
    while (at + 12 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        const QByteArrayView type(png.constData() + at + 4, 4);
        // A chunk that runs past the end: the reader fails there as well, so the rest goes as it is.
        if (length > quint32(png.size() - at - 12)) break;
        const qsizetype whole = 12 + qsizetype(length);
        if (type != "tEXt" && type != "zTXt" && type != "iTXt") kept += QByteArrayView(png.constData() + at, whole);
        at += whole;
        if (type == "IEND") return kept;
    }
    return kept + png.sliced(at);
}

QImage decode(const QByteArray& bytes, int maxEdge, int cover)
{
    const QByteArray format = formatOf(bytes);
    if (format.isEmpty() || maxEdge <= 0) return {};
    if (format == "jpeg") {
        const int scans = jpegScans(bytes);
        if (scans == kBrokenWalk || scans > kMaxJpegScans) return {};
    }
    QBuffer buffer;
    buffer.setData(format == "png" ? withoutTexts(bytes) : bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Only the reader of that format, never one chosen from the content or a name.
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    // The largest picture allowed, at four bytes a pixel, and a little over.
    const qint64 edge = maxEdge;
    reader.setAllocationLimit(int(std::min<qint64>(edge * edge * 4 / (1024 * 1024) + 1, 1024)));
    // A GIF's reader tells the first frame's size but draws on the whole logical screen, which its
    // header gives (two little-endian sides after the signature).
    const QSize size = format == "gif" && bytes.size() >= 10
                           ? QSize(qFromLittleEndian<quint16>(bytes.constData() + 6), qFromLittleEndian<quint16>(bytes.constData() + 8))
                           : reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > maxEdge || size.height() > maxEdge) return {};
    // Decoded no larger than the box it covers: what the picture costs follows what it shows.
    QSize target = size;
    if (cover > 0 && size.width() > cover && size.height() > cover)
        target = size.scaled(cover, cover, Qt::KeepAspectRatioByExpanding).expandedTo(QSize(1, 1));
    if (target != size) reader.setScaledSize(target);
    QImage image;
    if (!reader.read(&image)) return {};
    if (image.width() > target.width() || image.height() > target.height()) return {};
    return image;
}


} // namespace OutsidePicture
