#pragma once
// One conversation's messages and AI state, as the two thread endpoints answer.
#include "model/instance_ai_state.h"
#include "model/pending_suggestion.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

struct ThreadMessage {
    QString direction = QStringLiteral("inbound");
    QString text;
    QString messageType = QStringLiteral("unknown");
    bool hasMedia = false;
    QString status;
    std::optional<QString> at;
    bool autoSent = false;  // only on the bubble the thread builds to echo an automatic send

    static ThreadMessage fromJson(const QJsonObject& map);
    bool isInbound() const { return direction == u"inbound"; }
    bool operator==(const ThreadMessage&) const = default;
};

struct ThreadConversation {
    QString mode = QStringLiteral("suggest");
    QString lastAiAction = QStringLiteral("none");
    std::optional<PendingSuggestion> pendingSuggestion;

    // Nothing when the draft cannot be read.
    static std::optional<ThreadConversation> fromJson(const QJsonObject& map);
    bool operator==(const ThreadConversation&) const = default;
};

struct ConversationThread {
    QList<ThreadMessage> messages;
    std::optional<ThreadConversation> conversation;
    std::optional<InstanceAiState> ai;

    // Reads the reply map; nothing when "data" holds something other than a list or the
    // conversation's draft cannot be read.
    static std::optional<ConversationThread> fromJson(const QJsonObject& map);
    bool operator==(const ConversationThread&) const = default;
};
