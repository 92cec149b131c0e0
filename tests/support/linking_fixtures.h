#pragma once
// What the backend hands the linking screens: QR images as data URLs, QR replies and inbox rows.
#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSize>
#include <QString>

namespace linking {

// A PNG of a checker pattern, as a QR code would be.
inline QByteArray png(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if ((x / 3 + y / 3) % 2) image.setPixel(x, y, qRgb(0, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline QString dataUrl(const QSize& size)
{
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png(size).toBase64());
}

inline QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// The QR reply (and the "qrCode" event's payload) with a code.
inline QJsonObject qrAnswer(const QSize& size = QSize(33, 33))
{
    return {{"success", true}, {"qrCode", "2@abc,def"}, {"qrCodeUrl", dataUrl(size)}};
}

// One conversation of the inbox's page.
inline QJsonObject row(const QString& phone, const QString& name, int unread)
{
    return {{"customerPhone", phone}, {"customerName", name}, {"lastMessage", "last " + name}, {"unreadCount", unread}};
}

} // namespace linking
