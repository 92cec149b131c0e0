// Fuzzes the decoder of the live session's text frames; an event the client itself would send must
// decode to the same name and argument.
#include "fuzz_support.h"
#include "platform/socketio_client.h"

#include <QJsonArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const SocketIoFrame frame = SocketIoFrame::decode(text);
    if (frame.kind == SocketIoFrame::Kind::Open) fuzz::expect(frame.silenceMs > 0);
    if (frame.kind == SocketIoFrame::Kind::Event) {
        const QString again = QStringLiteral("42")
            + QString::fromUtf8(QJsonDocument(QJsonArray{frame.event, frame.argument}).toJson(QJsonDocument::Compact));
        const SocketIoFrame echo = SocketIoFrame::decode(again);
        fuzz::expect(echo.kind == SocketIoFrame::Kind::Event && echo.event == frame.event
                     && echo.argument == frame.argument);
    }
    return 0;
}
