#pragma once
// Pictures for tests that serve or compare images.
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>
#include <zlib.h>

namespace testutil {

inline QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The picture in one of the formats Qt writes ("PNG", "JPEG", "WEBP").
inline QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A GIF of one transparent pixel (Qt reads GIF but does not write it).
inline QByteArray tinyGif()
{
    return QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");
}

// A picture of one colour, and the same as a PNG.
inline QImage solid(const QColor& color, int width = 16, int height = 16)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

inline QByteArray solidPng(const QColor& color, int width = 16, int height = 16) { return pngBytes(solid(color, width, height)); }

// One PNG chunk: its length, type, data and check.
inline QByteArray pngChunk(const char* type, const QByteArray& data)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(data.size()), bytes.data());
    const QByteArray named = QByteArray(type, 4) + data;
    QByteArray crc(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(named.constData()), uInt(named.size()))), crc.data());
    return bytes + named + crc;
}

// The PNG with `chunks` compressed text chunks after its header, each inflating to `inflated` bytes
// (7 MiB of one letter compresses to about 7 KB).
inline QByteArray textChunkPng(const QByteArray& png, int chunks, qsizetype inflated)
{
    const QByteArray text(inflated, 'a');
    QByteArray packed(qsizetype(compressBound(uLong(text.size()))), Qt::Uninitialized);
    uLongf made = uLongf(packed.size());
    compress2(reinterpret_cast<Bytef*>(packed.data()), &made, reinterpret_cast<const Bytef*>(text.constData()), uLong(text.size()), 9);
    packed.truncate(qsizetype(made));
    // After the signature and the header chunk (13 bytes of data).
    constexpr qsizetype kAfterHeader = 8 + 12 + 13;
    const QByteArray chunk = pngChunk("zTXt", QByteArray("Comment\0\0", 9) + packed);
    return png.left(kAfterHeader) + chunk.repeated(chunks) + png.mid(kAfterHeader);
}

// A GIF of one pixel whose logical screen, on which its reader draws, is width × height.
inline QByteArray gifWithScreen(quint16 width, quint16 height)
{
    QByteArray gif = tinyGif();
    qToLittleEndian<quint16>(width, gif.data() + 6);
    qToLittleEndian<quint16>(height, gif.data() + 8);
    return gif;
}

// A PNG file of one colour with a picture of width × height (8-bit RGB), written without holding
// the picture: every row after the first repeats the one above (the "up" filter of zeros), so tens of
// megapixels take a few hundred kilobytes on disk, and a reader still has every pixel to decode.
inline bool writeLargePng(const QString& path, int width, int height, QRgb color = qRgb(40, 90, 160))
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const auto chunk = [&file](const char* type, const QByteArray& data) { file.write(pngChunk(type, data)); };
    file.write("\x89PNG\r\n\x1a\n", 8);
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = 8;  // bits a sample
    header[9] = 2;  // RGB
    chunk("IHDR", header);

    z_stream z{};
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) return false;
    QByteArray first(1 + 3 * qsizetype(width), '\0');
    for (int x = 0; x < width; ++x) {
        first[1 + 3 * x] = char(qRed(color));
        first[2 + 3 * x] = char(qGreen(color));
        first[3 + 3 * x] = char(qBlue(color));
    }
    QByteArray up(1 + 3 * qsizetype(width), '\0');
    up[0] = 2;
    QByteArray out(1 << 16, Qt::Uninitialized);
    for (int y = 0; y <= height; ++y) {
        const QByteArray& row = y == 0 ? first : up;
        const bool last = y == height;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        z.avail_in = last ? 0 : uInt(row.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            const qsizetype made = out.size() - qsizetype(z.avail_out);
            if (made > 0) chunk("IDAT", out.left(made));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    chunk("IEND", {});
    return file.error() == QFileDevice::NoError;
}

// A progressive JPEG of a side × side picture with texture, as Qt writes it (about ten scans).
inline QByteArray progressiveJpeg(int side, const QColor& tint = QColor(40, 90, 160))
{
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, qRgb((tint.red() + x * 7) & 0xFF, (tint.green() + y * 3) & 0xFF, (tint.blue() + (x ^ y)) & 0xFF));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.setQuality(50);
    writer.write(image);
    return bytes;
}

// That JPEG with its last scan's header repeated `extraScans` times, without data, before its end:
// still a valid picture, whose every empty scan costs a decoder a pass over the whole picture.
inline QByteArray scanBombJpeg(int side, int extraScans)
{
    const QByteArray jpeg = progressiveJpeg(side);
    const qsizetype sos = jpeg.lastIndexOf(QByteArrayView("\xff\xda", 2));
    const qsizetype end = jpeg.lastIndexOf(QByteArrayView("\xff\xd9", 2));
    if (sos < 0 || end < sos) return {};
    const int length = (uchar(jpeg[sos + 2]) << 8) | uchar(jpeg[sos + 3]);
    const QByteArray header = jpeg.mid(sos, 2 + length);
    QByteArray bomb = jpeg.left(end);
    bomb.reserve(jpeg.size() + header.size() * extraScans);
    for (int i = 0; i < extraScans; ++i) bomb += header;
    return bomb + jpeg.mid(end);
}

} // namespace testutil
