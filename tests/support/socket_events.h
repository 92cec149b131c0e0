#pragma once
// A session's five slots filled with handlers that keep every payload under its event's name.
#include "api/socket_service.h"

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>

using SocketEventLog = QHash<QString, QList<QJsonValue>>;

inline void recordEvents(SocketService& session, SocketEventLog& got)
{
    const auto keep = [&got](const char* event) {
        return [&got, name = QString::fromLatin1(event)](const QJsonValue& v) { got[name].append(v); };
    };
    session.onQrCode = keep("qrCode");
    session.onAuthStatus = keep("authStatus");
    session.onMessage = keep("message");
    session.onAiSuggestionReady = keep("aiSuggestionReady");
    session.onAiAutoSent = keep("aiAutoSent");
}
