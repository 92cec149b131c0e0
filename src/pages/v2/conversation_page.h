#pragma once
// One customer conversation, WhatsApp or Instagram: its messages as bubbles under a header with the
// customer, the channel and the AI mode, the pending AI draft, and the composer. While it lives it
// takes part in the socket's live events behind the handlers that were installed before it, and it
// keeps the inbox's row in step with what it does.
#include "api/api_transport.h"
#include "api/socket_service.h"
#include "model/conversation_thread.h"
#include "model/instance_ai_state.h"
#include "model/pending_suggestion.h"

#include <QColor>
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class AiSuggestionCard;
class CCAvatar;
class ChatDoodleBackground;
class InboxProvider;
class MediaAttachmentController;
class QAbstractButton;
class QLabel;
class QPlainTextEdit;
class QStackedLayout;
class QVBoxLayout;
class ThreadMessageView;

class ConversationPage : public QWidget {
    Q_OBJECT
public:
    // Copied from the list row by the list or the split view.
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

    // `inbox` is the shared inbox state (not owned); `socket` the live session (the process's one
    // when null).
    ConversationPage(Params params, InboxProvider* inbox, SocketService* socket = nullptr, QWidget* parent = nullptr);
    ~ConversationPage() override;

    // Gives the socket's slots back and stops every later reaction; the destructor calls it. The
    // host calls it before it shows the next conversation, so the next page saves the handlers that
    // were there before this one.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    const Params& params() const { return m_params; }
    bool isInstagram() const { return m_params.channel == u"instagram"; }

    // What is shown.
    const QList<ThreadMessage>& messages() const { return _messages; }
    bool loading() const { return _loading; }
    bool sending() const { return _sending; }
    const std::optional<PendingSuggestion>& pending() const { return _pending; }
    QString mode() const { return _mode; }
    QString lastAiAction() const { return _lastAiAction; }
    bool canSend() const { return _canSend; }
    QString displayName() const { return _displayName(); }
    QColor accent() const { return _accent(); }
    Qt::LayoutDirection threadDirection() const { return _threadDir(); }

    // The parts, for the hosts' focus and for tests.
    ThreadMessageView* threadView() const { return m_thread; }
    AiSuggestionCard* card() const { return m_card; }
    QPlainTextEdit* input() const { return _input; }
    MediaAttachmentController* attachments() const { return _attach; }
    QAbstractButton* sendButton() const { return m_sendButton; }
    QAbstractButton* modeBadge() const { return m_badge; }
    QWidget* emptyState() const { return m_empty; }
    QWidget* autoSentNote() const { return m_autoSentNote; }

    // The rules of the header and the mode sheet.
    static QColor modeColor(const QString& mode);
    // Auto is paused unless the assistant and auto-reply are on and auto-reply is available.
    static bool autoRuns(const InstanceAiState& ai);
    static QString modeBadgeText(const QString& mode, const InstanceAiState& ai);
    static QColor modeBadgeColor(const QString& mode, const InstanceAiState& ai);
    static QString autoSubtitle(const InstanceAiState& ai);
    // Right to left when at least as many texts are right to left as left to right; without texts,
    // the direction of the name.
    static Qt::LayoutDirection threadDirectionOf(const QList<ThreadMessage>& messages, const QString& displayName);
    // "now" of the local echoes: UTC, ISO-8601.
    static QString nowText();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The hand-over of the socket's slots.
    struct SlotHandler;
    using Handle = void (ConversationPage::*)(const QJsonValue&);
    void _hookLive();
    void _unhookLive();
    void _handleLive(const QJsonValue& event);
    void _handleSuggestionLive(const QJsonValue& event);
    void _handleAutoSentLive(const QJsonValue& event);
    bool _matchesIg(const QJsonObject& event) const;
    bool _matchesPhone(const QString& value) const;

    // Loading.
    QFuture<void> _load(bool silent = false);
    QFuture<void> _loadIg(bool silent);
    // Applies a thread reply; false when it cannot be read.
    bool _applyThread(const ReplyMap& reply, bool passAi);

    // The composer and the draft actions.
    QFuture<void> _send();
    QFuture<void> _sendWhatsApp(const QString& text);
    QFuture<void> _sendIg(const QString& text);
    QFuture<void> _sendSuggestion(const QString& text, bool edited);
    QFuture<void> _regenerateSuggestion();
    QFuture<void> _dismissSuggestion();
    QFuture<void> _handoffSuggestion();
    void _adoptNewerFromResolve(const ReplyMap& reply);
    // The list's row follows: its draft cleared with the last AI action, its mode.
    void _clearRowDraft(const QString& lastAiAction);
    void _setRowMode(const QString& mode);
    // The draft the card shows (the one the operator acts on), else the pending one.
    std::optional<PendingSuggestion> _shownDraft() const;
    // Hides the card's draft for a send; gives the newer draft that waited behind it, if any.
    std::optional<PendingSuggestion> _takeForSend(const PendingSuggestion& draft);
    // A failed send gives its draft back, unless a newer one arrived before or during the send.
    void _restoreDraft(const PendingSuggestion& draft, const std::optional<PendingSuggestion>& newer);

    // The mode sheet.
    void _showModeSheet();
    void _chooseMode(const QString& mode);
    QFuture<bool> _confirm(const QString& title, const QString& text, const QString& action);

    // The view.
    void _build();
    QWidget* _header();
    QWidget* _composer();
    void _refresh();
    void _refreshHeader();
    void _refreshCard();
    void _dropCard();
    void _refreshSendButton();
    void _fitInput();
    void _scrollToBottom();
    void _toast(const QString& text);
    void _updateCanSend();
    QString _displayName() const;
    QColor _accent() const;
    Qt::LayoutDirection _threadDir() const;
    QString _igHeaderAvatar() const;
    QString _igId() const { return m_params.conversationId.value_or(QString()); }
    InstanceAiState _ai() const;
    void _appendEcho(ThreadMessage message);
    void _removeEcho(const ThreadMessage& echo);

    Params m_params;
    QPointer<InboxProvider> m_inbox;
    QPointer<SocketService> m_socket;
    bool m_disposed = false;
    quint64 m_tag = 0;  // marks the handlers this page installed

    QList<ThreadMessage> _messages;
    bool _loading = true;
    bool _sending = false;
    std::optional<PendingSuggestion> _pending;
    QString _lastAiAction = QStringLiteral("none");
    QString _mode;
    bool _canSend = false;
    QPlainTextEdit* _input = nullptr;
    MediaAttachmentController* _attach = nullptr;
    SocketHandler _prevOnMessage;
    SocketHandler _prevOnAiSuggestionReady;
    SocketHandler _prevOnAiAutoSent;

    CCAvatar* m_avatar = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_subtitle = nullptr;
    QAbstractButton* m_badge = nullptr;
    QWidget* m_autoSentNote = nullptr;
    QStackedLayout* m_area = nullptr;
    QWidget* m_spinner = nullptr;
    QWidget* m_empty = nullptr;
    ThreadMessageView* m_thread = nullptr;
    QVBoxLayout* m_cardSlot = nullptr;
    AiSuggestionCard* m_card = nullptr;
    QWidget* m_composerRow = nullptr;
    QAbstractButton* m_sendButton = nullptr;
};
