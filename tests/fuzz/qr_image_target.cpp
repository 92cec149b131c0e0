// Fuzzes the decoder of the backend's QR image text (a data URL): whatever it is handed, the picture
// it returns stays within the caps.
#include "fuzz_support.h"
#include "pages/qr_linking.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApp();
    const QImage image = QrLinkState::decodeQrImage(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!image.isNull()) {
        fuzz::expect(image.width() <= QrLinkState::kMaxImageEdge && image.height() <= QrLinkState::kMaxImageEdge);
    }
    return 0;
}
