#pragma once
// One customer conversation, WhatsApp or Instagram: its messages as bubbles under a header with the
// customer, the channel and the AI mode, the pending AI draft, and the composer. While it lives it
// takes part in the socket's live events behind the handlers that were installed before it, and it
// keeps the inbox's row in step with what it does. The state and the operations are its
// ConversationController's; the page holds the widgets and the operator's actions.
#include "api/socket_service.h"
#include "model/conversation_thread.h"
#include "model/instance_ai_state.h"
#include "model/pending_suggestion.h"
#include "pages/v2/conversation_controller.h"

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
class SentTextMark;
class ThreadMessageView;

class ConversationPage : public QWidget {
    Q_OBJECT
public:
    // Copied from the list row by the list or the split view.
    using Params = ConversationController::Params;

    // `inbox` is the shared inbox state (not owned); `socket` the live session (the process's one
    // when null).
    ConversationPage(Params params, InboxProvider* inbox, SocketService* socket = nullptr, QWidget* parent = nullptr);
    ~ConversationPage() override;

    // Gives the socket's slots back and stops every later reaction; the destructor calls it. The
    // host calls it before it shows the next conversation, so the next page saves the handlers that
    // were there before this one.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    const Params& params() const { return m_controller->params(); }
    bool isInstagram() const { return m_controller->isInstagram(); }
    // The state and operations behind the screen.
    ConversationController* controller() const { return m_controller; }

    // What is shown.
    const QList<ThreadMessage>& messages() const { return m_controller->messages(); }
    bool loading() const { return m_controller->loading(); }
    bool sending() const { return m_controller->sending(); }
    const std::optional<PendingSuggestion>& pending() const { return m_controller->pending(); }
    QString mode() const { return m_controller->mode(); }
    QString lastAiAction() const { return m_controller->lastAiAction(); }
    bool canSend() const { return _canSend; }
    QString displayName() const { return _displayName(); }
    QColor accent() const { return _accent(); }
    Qt::LayoutDirection threadDirection() const { return _threadDir(); }

    // The parts, for the hosts' focus and for tests.
    ThreadMessageView* threadView() const { return m_thread; }
    AiSuggestionCard* card() const { return m_card; }
    QPlainTextEdit* input() const { return _input; }
    MediaAttachmentController* attachments() const { return m_controller->attachments(); }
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
    static QString nowText() { return ConversationController::nowText(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // What the controller tells.
    void _onLoaded(bool ok);
    void _onAppended(const ThreadMessage& message);
    void _onChanged();
    void _showAll();
    void _send();

    // The draft actions of the card, on the draft it shows.
    QFuture<void> _sendSuggestion(const QString& text, bool edited);
    QFuture<void> _dismissSuggestion();
    QFuture<void> _handoffSuggestion();
    // The draft the card shows (the one the operator acts on), else the pending one.
    std::optional<PendingSuggestion> _shownDraft() const;

    // The mode sheet.
    void _showModeSheet();
    void _chooseMode(const QString& mode);
    QFuture<bool> _confirm(const QString& title, const QString& text, const QString& action);

    // The view.
    void _build(SocketService* session);
    QWidget* _header();
    QWidget* _composer();
    void _refresh();
    void _refreshHeader();
    void _refreshCard();
    void _dropCard();
    void _refreshSendButton();
    void _scrollToBottom();
    void _toast(const QString& text);
    void _updateCanSend();
    QString _displayName() const;
    QColor _accent() const;
    Qt::LayoutDirection _threadDir() const;
    QString _igHeaderAvatar() const;
    InstanceAiState _ai() const;

    ConversationController* m_controller = nullptr;
    QPointer<InboxProvider> m_inbox;
    QMetaObject::Connection m_keepUnsent;
    bool m_disposed = false;

    bool _canSend = false;
    bool m_wasSending = false;
    // How many message texts read right to left and left to right: the thread's direction,
    // followed message by message.
    struct TextDirections {
        int rtl = 0;
        int ltr = 0;
        void add(const ThreadMessage& message);
        Qt::LayoutDirection direction(const QString& displayName) const;
    };
    TextDirections m_directions;
    QPlainTextEdit* _input = nullptr;
    // What the send under way took from the field: only what was typed since stays once it went.
    SentTextMark* m_sentText = nullptr;

    // What the header shows was made from.
    struct HeaderInputs {
        QString name;
        QString avatarUrl;
        QString mode;
        InstanceAiState ai;
        bool operator==(const HeaderInputs&) const = default;
    };
    std::optional<HeaderInputs> m_headerShown;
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
