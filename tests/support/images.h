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

// A PNG of one colour.
inline QByteArray solidPng(const QColor& color, int width = 16, int height = 16)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return pngBytes(image);
}

} // namespace testutil
