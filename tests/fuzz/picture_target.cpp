// Fuzzes the decoder of outside pictures (avatars, product photos, the QR code's bytes): the format
// is told by the first bytes alone, only PNG, JPEG, WebP and GIF are ever decoded, and a picture it
// returns stays within the edge it was given, and within the box it covers when given one.
#include "fuzz_support.h"
#include "platform/outside_picture.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApp();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray format = OutsidePicture::formatOf(bytes);
    fuzz::expect(format.isEmpty() || format == "png" || format == "jpeg" || format == "webp" || format == "gif");
    constexpr int kEdge = 256;
    const QImage image = OutsidePicture::decode(bytes, kEdge);
    if (!image.isNull()) {
        fuzz::expect(!format.isEmpty());
        fuzz::expect(image.width() <= kEdge && image.height() <= kEdge);
        fuzz::expect(image.textKeys().isEmpty());
    }
    // Scaled to cover a box: never both sides past its edge.
    constexpr int kCover = 48;
    const QImage shown = OutsidePicture::decode(bytes, kEdge, kCover);
    if (!shown.isNull()) fuzz::expect(shown.width() <= kEdge && shown.height() <= kEdge && std::min(shown.width(), shown.height()) <= kCover);
    return 0;
}
