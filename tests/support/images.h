#pragma once
// Pictures for tests that serve or compare images.
#include <QBuffer>
#include <QByteArray>
#include <QImage>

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

} // namespace testutil
