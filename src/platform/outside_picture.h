#pragma once
// Pictures whose bytes come from outside (an avatar or photo host, the backend's QR code): decoded
// only as PNG, JPEG, WebP or GIF, the format told by the first bytes before any image reader sees
// them. Left to choose, Qt takes whichever plugin the bytes suggest, SVG among them, and its SVG
// renderer loads the files an <image> names from this machine's disk (and waits for ever on one
// such as /dev/stdin).
#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

namespace OutsidePicture {

// "png", "jpeg", "webp" or "gif" by the bytes' signature; "" for anything else.
QByteArray formatOf(QByteArrayView bytes);

// The picture, or a null image when the bytes are not one of those formats, a side is above
// maxEdge, or they do not decode.
QImage decode(const QByteArray& bytes, int maxEdge);

} // namespace OutsidePicture
