#pragma once
// One inbox row: a WhatsApp conversation (keyed by the customer phone) or an Instagram one (keyed by
// its conversation id).
#include "model/held_optional.h"
#include "model/pending_suggestion.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// The fields that a row's copy may change; a field left empty keeps the row's value.
struct ConversationUpdate {
    std::optional<QString> lastMessage = std::nullopt;
    std::optional<QString> lastMessageAt = std::nullopt;
    std::optional<QString> lastMessageDirection = std::nullopt;
    std::optional<QString> mode = std::nullopt;
    std::optional<int> unreadCount = std::nullopt;
    std::optional<QString> lastAiAction = std::nullopt;
    std::optional<PendingSuggestion> pendingSuggestion = std::nullopt;
    bool clearPendingSuggestion = false;  // wins over pendingSuggestion
};

// Made by the thousand (a page of rows, the inbox's compact rows read back, provider/inbox_row.h):
// the draft and the texts that only Instagram rows carry are held out of line (one pointer when
// absent), and the texts that hold one of a few known words share one copy of each (see shared()).
struct Conversation {
    QString customerPhone;
    std::optional<QString> customerName;
    QString lastMessage;
    std::optional<QString> lastMessageAt;
    QString lastMessageDirection = QStringLiteral("inbound");
    QString mode = QStringLiteral("suggest");
    QString status = QStringLiteral("open");
    int unreadCount = 0;
    QString lastAiAction = QStringLiteral("none");
    HeldOptional<PendingSuggestion> pendingSuggestion;
    QString channel = QStringLiteral("whatsapp");
    HeldOptional<QString> conversationId;
    HeldOptional<QString> participantId;
    HeldOptional<QString> participantHandle;
    HeldOptional<QString> displayNameRaw;  // JSON key "displayName"
    HeldOptional<QString> avatarRef;
    HeldOptional<QString> channelAccountId;
    HeldOptional<QString> threadId;

    // Nothing when the row's draft cannot be read (a list-valued key holding another kind).
    static std::optional<Conversation> fromJson(const QJsonObject& map);

    // A copy with the given changes, e.g. row.copyWith({.lastMessage = text, .unreadCount = 0}).
    Conversation copyWith(const ConversationUpdate& update) const;

    bool isInstagram() const { return channel == u"instagram"; }
    QString displayName() const;
    QString secondaryLine() const;

    bool operator==(const Conversation&) const = default;

    // The one shared copy of a known word of the row's direction, mode, status, last AI action or
    // channel ("inbound", "suggest", "open", "none", "whatsapp", ...), or the text itself when it is
    // none of them.
    static QString shared(const QString& text);
    // The known words shared() keeps: the place of a text among them (-1 for any other text), and
    // the word at a place.
    static int knownWordIndex(QStringView text);
    static const QString& knownWord(int index);
};
