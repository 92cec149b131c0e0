#pragma once
// The state and the operations of one open conversation, without its widgets: loading the thread
// and marking it read, the composer's sends, the live socket events for this conversation, the
// pending AI draft and the conversation mode. It talks to the backend and keeps the inbox's row in
// step; the screen shows what it holds and hears of each change through its signals, a new message
// as that one message.
#include "api/api_transport.h"
#include "api/socket_service.h"
#include "model/conversation_thread.h"
#include "model/pending_suggestion.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <optional>

class InboxProvider;
class MediaAttachmentController;

class ConversationController : public QObject {
    Q_OBJECT
public:
    // The conversation, copied from the list row by the list or the split view.
    struct Params {
        QString phone;                             // WhatsApp: the key of every request
        std::optional<QString> name;               // the name shown
        QString initialMode = QStringLiteral("suggest");
        QString channel;                           // exactly "instagram" selects Instagram
        std::optional<QString> conversationId;     // Instagram: the key of every request
        std::optional<QString> participantId;      // Instagram: matched against live events
        std::optional<QString> participantHandle;  // Instagram: name fallback and colour key
        std::optional<QString> avatarRef;          // Instagram: the avatar reference
        bool embedded = false;                     // in the split view's pane (no back arrow)
    };

    // `inbox` is the shared inbox state (not owned); `socket` the live session (none: no live
    // events). Takes over the socket's live slots at once; loads nothing until `load()`.
    ConversationController(Params params, InboxProvider* inbox, SocketService* socket, QObject* parent = nullptr);
    ~ConversationController() override;

    // Gives the socket's slots back; after this nothing reacts and no signal is emitted.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    const Params& params() const { return m_params; }
    bool isInstagram() const { return m_params.channel == u"instagram"; }

    const QList<ThreadMessage>& messages() const { return m_messages; }
    bool loading() const { return m_loading; }
    bool sending() const { return m_sending; }
    const std::optional<PendingSuggestion>& pending() const { return m_pending; }
    QString mode() const { return m_mode; }
    QString lastAiAction() const { return m_lastAiAction; }
    // The attachments held for the next WhatsApp send.
    MediaAttachmentController* attachments() const { return m_attach; }

    // Loads the thread and then marks it read; `silent` keeps the spinner off and the Instagram
    // failure unsaid. A reply that comes after a newer load's request is dropped. Never fails.
    QFuture<void> load(bool silent = false);
    // Sends the held attachments (WhatsApp), then `text` (trimmed by the caller); nothing while a
    // send runs or when there is nothing to send.
    QFuture<void> send(const QString& text);
    // The draft actions, on the draft the operator acted on (the one the card shows).
    QFuture<void> sendSuggestion(const PendingSuggestion& draft, const QString& text, bool edited);
    QFuture<void> regenerateSuggestion();
    QFuture<void> dismissSuggestion(const PendingSuggestion& draft);
    // Confirmed by the operator already.
    QFuture<void> handoffSuggestion(const PendingSuggestion& draft);
    // Confirmed by the operator already (auto); the same mode sends nothing.
    void setMode(const QString& mode);

    // The conversation's key among the inbox's unsent texts ("" when it has none).
    QString unsentKey() const;

    // "now" of the local echoes: UTC, ISO-8601.
    static QString nowText();
    // The thread of a load's reply: nothing when it was refused or cannot be read.
    static std::optional<ConversationThread> readThread(const ReplyMap& reply);

signals:
    // A load's reply was taken (`ok`), or refused or unreadable: the messages may all be new.
    void loaded(bool ok);
    void messageAppended(const ThreadMessage& message);
    // A local echo was taken back (a refused send).
    void messageRemoved(int index);
    // The draft, the mode, the last AI action, loading or sending changed.
    void changed();
    // The draft the operator acted on was dealt with: the next one is a new draft, not an update.
    void draftSettled();
    // A typed text left the composer (`taken`), or a refused one comes back (not `taken`).
    void composerText(const QString& text, bool taken);
    void attachmentsChanged();
    // Something the operator asked for did not happen, in words for them.
    void failed(const QString& text);

private:
    struct SlotHandler;
    using Handle = void (ConversationController::*)(const QJsonValue&);
    void hookLive();
    void unhookLive();
    void handleLive(const QJsonValue& event);
    void handleSuggestionLive(const QJsonValue& event);
    void handleAutoSentLive(const QJsonValue& event);
    bool matchesIg(const QJsonObject& event) const;
    bool matchesPhone(const QString& value) const;

    QFuture<void> loadIg(bool silent, quint64 generation);
    // Takes a thread reply; false when it cannot be read.
    bool applyThread(const ReplyMap& reply);
    QFuture<void> sendWhatsApp(const QString& text);
    QFuture<void> sendIg(const QString& text);
    void adoptNewerFromResolve(const ReplyMap& reply);
    // The list's row follows: its draft cleared with the last AI action, its mode.
    void clearRowDraft(const QString& lastAiAction);
    void setRowMode(const QString& mode);
    // Hides the draft for a send; gives the newer draft that waited behind it, if any.
    std::optional<PendingSuggestion> takeForSend(const PendingSuggestion& draft);
    QString igId() const { return m_params.conversationId.value_or(QString()); }
    void append(ThreadMessage message);
    void removeEcho(const ThreadMessage& echo);
    void setSending(bool sending);

    Params m_params;
    QPointer<InboxProvider> m_inbox;
    QPointer<SocketService> m_socket;
    bool m_disposed = false;
    quint64 m_tag = 0;           // marks the handlers this controller installed
    quint64 m_loadGeneration = 0;

    QList<ThreadMessage> m_messages;
    bool m_loading = true;
    bool m_threadLoaded = false;  // some load brought the thread: read marks may go out
    bool m_sending = false;
    std::optional<PendingSuggestion> m_pending;
    QString m_lastAiAction = QStringLiteral("none");
    QString m_mode;
    MediaAttachmentController* m_attach = nullptr;
    SocketHandler m_prevOnMessage;
    SocketHandler m_prevOnAiSuggestionReady;
    SocketHandler m_prevOnAiAutoSent;
};
