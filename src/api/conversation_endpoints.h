#pragma once
// The operations behind the shared inbox: conversation pages and avatars, threads, read marks,
// deletion, AI modes and drafts, Instagram replies and avatar addresses, and the two WhatsApp sends.
// WhatsApp operations take the customer phone as the row holds it, Instagram ones the conversation id;
// either is one path segment, and an empty one sends nothing.
#include "api/api_transport.h"

#include <QFuture>
#include <QString>
#include <QStringList>
#include <optional>

// Named arguments of the chat and group send.
struct MessageSendOptions {
    int intervalTime = 2;
    bool isGroupTab = false;
};

// The send's text together with whether the backend accepted it (a response with status 200 to 299):
// a refusal's text may well contain "success" ("Unsuccessful ..."), so callers that must know test
// `accepted`.
struct MessageSendResult {
    QString text;
    bool accepted = false;
    bool operator==(const MessageSendResult&) const = default;
};

class ConversationEndpoints {
public:
    static inline const QString kSendFailed = QStringLiteral("Error Sending");
    static inline const QString kAttachmentFailed = QStringLiteral("Error Sending Message");

    // filter "all" or "unread"; pages count from 1 and hold 25 rows.
    static QFuture<ReplyMap> getConversations(const QString& filter, int page);
    // The same request, its rows ("data") handed to `rows` as they are decoded instead of kept in the
    // reply map (ApiTransport::decodeListed).
    static QFuture<ListedReply> getConversationRows(const QString& filter, int page, ListReader rows);
    // phones: digit texts, at most 50 per call.
    static QFuture<ReplyMap> getAvatars(const QStringList& phones);

    static QFuture<ReplyMap> getConversationThread(const QString& phone);
    static QFuture<ReplyMap> igGetConversationThread(const QString& conversationId);
    static QFuture<ReplyMap> markConversationRead(const QString& phone);
    static QFuture<ReplyMap> igMarkConversationRead(const QString& conversationId);
    static QFuture<ReplyMap> deleteConversation(const QString& phone);
    static QFuture<ReplyMap> igDeleteConversation(const QString& conversationId);
    // mode: "off", "suggest", "auto" or "human".
    static QFuture<ReplyMap> setConversationMode(const QString& phone, const QString& mode);
    static QFuture<ReplyMap> setIgConversationMode(const QString& conversationId, const QString& mode);
    // action: "sent", "edited", "dismissed" or "handoff"; finalText goes only when given.
    static QFuture<ReplyMap> resolveSuggestion(const QString& phone, const QString& action, const QString& aiRequestId,
                                               const std::optional<QString>& finalText = std::nullopt);
    static QFuture<ReplyMap> igResolveSuggestion(const QString& conversationId, const QString& action,
                                                 const QString& aiRequestId,
                                                 const std::optional<QString>& finalText = std::nullopt);
    static QFuture<ReplyMap> regenerateSuggestion(const QString& phone);
    static QFuture<ReplyMap> igReply(const QString& conversationId, const QString& text);

    using SendOptions = MessageSendOptions;
    using SendResult = MessageSendResult;
    // recipients: phone numbers (or group ids for a group send) joined with ",".
    static QFuture<SendResult> sendMessageResult(const QString& recipients, const QString& message,
                                                 SendOptions options = {});
    static QFuture<QString> sendMessage(const QString& recipients, const QString& message, SendOptions options = {});
    static QFuture<QString> sendMessageAttachment(const QString& recipients, const QString& caption,
                                                  const QString& filePath, int interval, bool isGroupTab = false);
    // The same send, with whether the backend accepted it (a response with status 200 to 299).
    static QFuture<SendResult> sendMessageAttachmentResult(const QString& recipients, const QString& caption,
                                                           const QString& filePath, int interval,
                                                           bool isGroupTab = false);

    // Caches the signed-in instance id and token for avatar addresses. It reads the login record each
    // time, so a new sign-in replaces the pair; without a record the pair stays as it was.
    static QFuture<void> primeIgCredentials();
    // The stored login record changed: a new record replaces the pair, logging out empties it. A
    // prime still reading the record from before the change caches nothing.
    static void holdIgCredentials(const LoginRecord& login);
    static void forgetIgCredentials();
    // The address of an Instagram avatar, "" until the pair is cached. It carries the token: hand it
    // to the image loader only, never to a log or a diagnostic.
    static QString igAvatarUrl(const QString& avatarRef);

    // "app-<microseconds since the epoch>-<31-bit hash of the text>", the time strictly increasing
    // from one key to the next so that two equal replies never share a key.
    static QString idempotencyKey(const QString& text);
};
