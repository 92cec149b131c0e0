#pragma once
// Pictures whose bytes come from outside (an avatar or photo host, the backend's QR code): decoded
// only as PNG, JPEG, WebP or GIF, the format told by the first bytes before any image reader sees
// them. Left to choose, Qt takes whichever plugin the bytes suggest, SVG among them, and its SVG
// renderer loads the files an <image> names from this machine's disk (and waits for ever on one
// such as /dev/stdin). The console itself never calls decode(): the decoder's process does
// (ThumbnailDecoder::decodePicture), so that no picture holds the window.
#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

namespace OutsidePicture {

// A JPEG with more scans is refused before it is decoded. A progressive JPEG as cameras and encoders
// write it has about ten; each further scan, even an empty one, costs a pass over the whole picture,
// so a few megabytes of repeated empty scans would decode for minutes.
constexpr int kMaxJpegScans = 64;

// "png", "jpeg", "webp" or "gif" by the bytes' signature; "" for anything else.
QByteArray formatOf(QByteArrayView bytes);

// What jpegScans() gives for a JPEG whose walk cannot reach the end of its segments.
constexpr int kBrokenWalk = -1;

// The scans (SOS markers) of a JPEG up to its end of image, found by walking its segments as the
// JPEG reader does (a marker's length, and entropy-coded data up to the next marker); the count stops
// once it passes `stopAfter`. kBrokenWalk for a segment length below 2 or a segment cut off: the
// reader reads on from where the walk could not follow, so the count would say nothing.
int jpegScans(QByteArrayView bytes, int stopAfter = kMaxJpegScans);

// The PNG without its text chunks (tEXt, zTXt, iTXt), which nothing here shows: a compressed one of
// a few kilobytes inflates to megabytes, which the PNG reader keeps and Qt copies into the image.
QByteArray withoutTexts(const QByteArray& png);

// The picture, or a null image when the bytes are not one of those formats, a side (a GIF's whole
// screen) is above maxEdge, a JPEG has more than kMaxJpegScans scans or a broken walk, or they do not
// decode. With a `cover` edge, a larger picture is decoded scaled to just cover a box of that edge
// (the JPEG reader scales as it decodes), so that it never costs more than it shows.
QImage decode(const QByteArray& bytes, int maxEdge, int cover = 0);

} // namespace OutsidePicture
