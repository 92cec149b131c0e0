// Fuzzes the reader of the backend's QR image text (a data URL) and the decode of what it gives, as
// the decoder's process runs it: whatever it is handed, the picture it returns stays within the caps.
#include "fuzz_support.h"
#include "pages/qr_linking.h"
#include "platform/outside_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApp();
    const QByteArray bytes = QrLinkState::qrImageBytes(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QImage image = OutsidePicture::decode(bytes, QrLinkState::kMaxImageEdge);
    if (!image.isNull()) {
        fuzz::expect(image.width() <= QrLinkState::kMaxImageEdge && image.height() <= QrLinkState::kMaxImageEdge);
    }
    return 0;
}
