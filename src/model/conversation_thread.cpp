/*
 * Reads a thread reply from the inside out: messages, then the conversation with its draft, then
 * the AI switches. A failure in the message list or the draft is passed up and discards the whole
 * thread, while a missing conversation or AI object just stays empty.
 */
#include "model/conversation_thread.h"

#include "model/json_read.h"

ThreadMessage ThreadMessage::fromJson(const QJsonObject& map)
{
    ThreadMessage m;
    m.direction = JsonRead::text(map, u"direction", QStringLiteral("inbound"));
    m.text = JsonRead::text(map, u"text");
    m.messageType = JsonRead::text(map, u"messageType", QStringLiteral("unknown"));
    // Only a JSON true counts; 1 or the text "true" reads as no media.
    m.hasMedia = JsonRead::isTrue(map, u"hasMedia");
    m.status = JsonRead::text(map, u"status");
    m.at = JsonRead::optionalText(map, u"at");
    return m;
}

std::optional<ThreadConversation> ThreadConversation::fromJson(const QJsonObject& map)
{
    using namespace JsonRead;
    ThreadConversation c;
    c.mode = text(map, u"mode", QStringLiteral("suggest"));
    c.lastAiAction = text(map, u"lastAiAction", QStringLiteral("none"));
    if (const auto draft = object(map, u"pendingSuggestion")) {
        c.pendingSuggestion = PendingSuggestion::fromJson(*draft);
        // Tested inside the branch, so an absent draft passes and only an unreadable one fails.
        if (!c.pendingSuggestion) return std::nullopt;
    }
    return c;
}

std::optional<ConversationThread> ConversationThread::fromJson(const QJsonObject& map)
{
    using namespace JsonRead;
    const auto messages = readPage<ThreadMessage>(map.value(u"data"));
    if (!messages) return std::nullopt;
    ConversationThread t;
    t.messages = *messages;
    if (const auto conversation = object(map, u"conversation")) {
        t.conversation = ThreadConversation::fromJson(*conversation);
        if (!t.conversation) return std::nullopt;
    }
    if (const auto ai = object(map, u"ai")) t.ai = InstanceAiState::fromJson(*ai);
    return t;
}
