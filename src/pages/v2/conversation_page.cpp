#include "pages/v2/conversation_page.h"

#include "api/api_service.h"
#include "pages/v2/ai_suggestion_card.h"
#include "pages/v2/busy_spinner.h"
#include "pages/v2/media_attachment_button.h"
#include "pages/v2/media_attachment_controller.h"
#include "pages/v2/thread_message_view.h"
#include "platform/bottom_sheet.h"
#include "platform/future_utils.h"
#include "platform/navigator.h"
#include "platform/overlay_host.h"
#include "provider/inbox_provider.h"
#include "theme/command_center_theme.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "theme/icons.h"
#include "widgets/cc_avatar.h"
#include "widgets/cc_background.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_common.h"
#include "widgets/cc_empty_state.h"
#include "widgets/cc_send_button.h"
#include "widgets/chat_doodle_background.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kInstagram = QStringLiteral("instagram");

// Continues with the result only while `context` lives (the page, or the card that waits on it).
template <class T, class F>
void then(QFuture<T> future, QObject* context, F&& fn)
{
    cc::whenDone(future, context, [fn = std::forward<F>(fn)](QFuture<T> f) mutable {
        if constexpr (std::is_void_v<T>) {
            fn();
        } else {
            fn(f.result());
        }
    });
}

QString textOf(const QJsonValue& v)
{
    if (v.isString()) return v.toString();
    if (v.isDouble()) return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

QString digits(const QString& text) { return InboxProvider::_digitsOnly(text); }

// A chat send counts as done only when the backend accepted it and said so: a refusal whose text
// happens to contain "success" ("Unsuccessful ...") is not done.
bool chatSendDone(const MessageSendResult& r)
{
    const QString t = r.text.toLower();
    return r.accepted && (t.contains(u"success") || t.contains(u"background"));
}

QString replyText(const ReplyMap& reply, const QString& key)
{
    const QJsonValue v = reply.value(key);
    return v.isUndefined() || v.isNull() ? QString() : textOf(v);
}

// The reply's "error", else its "message", else the fallback.
QString errorOrMessage(const ReplyMap& reply, const QString& fallback)
{
    if (reply.contains(u"error") && !reply.value(u"error").isNull()) return replyText(reply, QStringLiteral("error"));
    if (reply.contains(u"message") && !reply.value(u"message").isNull())
        return replyText(reply, QStringLiteral("message"));
    return fallback;
}

QString messageOr(const ReplyMap& reply, const QString& fallback)
{
    if (reply.contains(u"message") && !reply.value(u"message").isNull())
        return replyText(reply, QStringLiteral("message"));
    return fallback;
}

// The draft's outcome, for the conversation's channel.
QFuture<ReplyMap> resolveDraft(bool ig, const QString& id, const QString& phone, const QString& action,
                               const QString& aiRequestId, const std::optional<QString>& finalText = std::nullopt)
{
    return ig ? APIService::igResolveSuggestion(id, action, aiRequestId, finalText)
              : APIService::resolveSuggestion(phone, action, aiRequestId, finalText);
}

ThreadMessage echo(const QString& direction, const QString& text, const QString& type, bool media,
                   const QString& status, const QString& at, bool autoSent = false)
{
    ThreadMessage m;
    m.direction = direction;
    m.text = text;
    m.messageType = type;
    m.hasMedia = media;
    m.status = status;
    m.at = at;
    m.autoSent = autoSent;
    return m;
}

QLabel* plainLabel(const QString& text, const TextStyle& style, QWidget* parent = nullptr)
{
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(style.font());
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, style.color);
    l->setPalette(p);
    l->setLayoutDirection(ccDirOf(text));
    return l;
}

// A glyph that can be clicked (the back arrow).
class GlyphButton : public QAbstractButton {
public:
    GlyphButton(Icon icon, const QColor& color, int edge, QWidget* parent) : QAbstractButton(parent), m_icon(icon), m_color(color)
    {
        setFixedSize(edge, edge);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(AppColors::goldSplash);
            p.drawEllipse(rect());
        }
        Icons::paint(p, rect(), m_icon, 18, m_color);
    }

private:
    Icon m_icon;
    QColor m_color;
};

// The rounded mode label of the header; a tap opens the mode sheet.
class ModeBadge : public QAbstractButton {
public:
    explicit ModeBadge(QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFont(AppType::caption().withSize(9.5).withWeight(700).withLetterSpacing(0.8).font());
    }
    void set(const QString& text, const QColor& color)
    {
        setText(text);
        setAccessibleName(text);
        m_color = color;
        updateGeometry();
        update();
    }
    QColor color() const { return m_color; }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance(text()) + 18, fm.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppColors::withOpacity(m_color, 0.22), 1));
        p.setBrush(AppColors::withOpacity(m_color, 0.14));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.setPen(m_color);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QColor m_color;
};

// The composer's round send button: gold while it can send, a spinner while sending.
// One row of the mode sheet: the mode's dot, its title and subtitle, and a check when current.
class ModeRow : public QAbstractButton {
public:
    ModeRow(const QString& mode, const QString& title, const QString& subtitle, bool current, QWidget* parent)
        : QAbstractButton(parent), m_mode(mode), m_title(title), m_subtitle(subtitle), m_current(current)
    {
        setObjectName(QStringLiteral("mode-") + mode);
        setAccessibleName(title);
        setAccessibleDescription(subtitle);
        setMinimumHeight(58);
        setCursor(Qt::PointingHandCursor);
    }
    QString subtitle() const { return m_subtitle; }
    bool isCurrent() const { return m_current; }
    QSize sizeHint() const override { return {360, 58}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled()) p.setOpacity(0.45);
        const QRectF r = rect();
        p.setPen(Qt::NoPen);
        p.setBrush(ConversationPage::modeColor(m_mode));
        p.drawEllipse(QRectF(r.left() + 16, r.center().y() - 5, 10, 10));
        const qreal textLeft = r.left() + 40;
        const qreal textRight = r.right() - (m_current ? 44 : 16);
        p.setFont(AppType::titleMd().font());
        p.setPen(AppColors::ink);
        p.drawText(QRectF(textLeft, r.top() + 9, textRight - textLeft, 20), Qt::AlignLeft | Qt::AlignVCenter, m_title);
        p.setFont(AppType::caption().font());
        p.setPen(AppColors::muted);
        p.drawText(QRectF(textLeft, r.top() + 30, textRight - textLeft, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(p.font()).elidedText(m_subtitle, Qt::ElideRight, int(textRight - textLeft)));
        if (m_current) Icons::paint(p, QRectF(r.right() - 40, r.top(), 24, r.height()), Icon::sentCheck, 18, AppColors::gold);
    }

private:
    QString m_mode, m_title, m_subtitle;
    bool m_current;
};

// The doodle over the page background, both kept in one picture per size and place: the message
// list scrolls over it, and redrawing the page's gradient under every scrolled frame is what would
// make a long thread stutter.
class ThreadBackdrop : public ChatDoodleBackground {
public:
    ThreadBackdrop(QWidget* page, QWidget* parent) : ChatDoodleBackground(parent), m_page(page)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QPoint at = m_page ? mapTo(m_page, QPoint(0, 0)) : QPoint();
        const QSize pageSize = m_page ? m_page->size() : size();
        const qreal dpr = devicePixelRatioF();
        if (m_picture.isNull() || m_at != at || m_pageSize != pageSize || m_picture.devicePixelRatio() != dpr ||
            m_size != size()) {
            m_at = at;
            m_pageSize = pageSize;
            m_size = size();
            m_picture = QImage((QSizeF(size()) * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
            m_picture.setDevicePixelRatio(dpr);
            QPainter p(&m_picture);
            p.setRenderHint(QPainter::Antialiasing);
            CommandCenterBackground::paint(p, QRectF(QPointF(-at), QSizeF(pageSize)));
            paintPattern(p, QSizeF(size()));
        }
        QPainter p(this);
        p.drawImage(QPointF(0, 0), m_picture);
    }

private:
    QPointer<QWidget> m_page;
    QImage m_picture;
    QPoint m_at;
    QSize m_pageSize, m_size;
};

SheetOptions sheetLook()
{
    SheetOptions o;
    o.surface = SurfaceStyle{AppColors::paper, QColor(), 20, true};
    return o;
}

} // namespace

// The handler a page installs in one slot: the saved handler first, then the page's own, which
// runs only while the page lives. The tag tells a page's own handler from any other.
struct ConversationPage::SlotHandler {
    QPointer<ConversationPage> owner;
    quint64 tag = 0;
    SocketHandler previous;
    Handle handle = nullptr;

    void operator()(const QJsonValue& payload) const
    {
        // Copies: the saved handler may replace the slot that holds this one.
        const SocketHandler prev = previous;
        const QPointer<ConversationPage> page = owner;
        const Handle h = handle;
        if (prev) prev(payload);
        if (page && !page->m_disposed) (page.data()->*h)(payload);
    }
};

ConversationPage::ConversationPage(Params params, InboxProvider* inbox, SocketService* socket, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)), m_inbox(inbox),
      m_socket(socket ? socket : &SocketService::instance())
{
    static quint64 nextTag = 0;
    m_tag = ++nextTag;
    _mode = m_params.initialMode;

    _attach = new MediaAttachmentController(
        [this](const MediaAttachmentList&) {
            if (m_disposed) return;
            _refresh();
            _updateCanSend();
        },
        this);
    _build();
    connect(_input, &QPlainTextEdit::textChanged, this, [this] { _updateCanSend(); });
    if (m_inbox) connect(m_inbox, &InboxProvider::changed, this, [this] { _refreshHeader(); });

    _hookLive();
    // Messages that arrived while the socket was down were never pushed: reload and mark read.
    if (m_socket) connect(m_socket, &SocketService::reconnected, this, [this] {
        if (!m_disposed) _load(true);
    });
    _load();
    if (isInstagram()) {
        then(APIService::primeIgCredentials(), this, [this] { _refreshHeader(); });
    } else if (m_inbox) {
        m_inbox->fetchAvatars({m_params.phone});
    }
}

ConversationPage::~ConversationPage() { dispose(); }

void ConversationPage::dispose()
{
    if (m_disposed) return;
    m_disposed = true;
    _unhookLive();
    _attach->dispose();
}

// ---- the live slots -----------------------------------------------------------------------

void ConversationPage::_hookLive()
{
    if (!m_socket) return;
    const auto install = [this](SocketHandler& slot, SocketHandler& saved, Handle handle) {
        saved = slot;
        slot = SlotHandler{this, m_tag, saved, handle};
    };
    install(m_socket->onMessage, _prevOnMessage, &ConversationPage::_handleLive);
    install(m_socket->onAiSuggestionReady, _prevOnAiSuggestionReady, &ConversationPage::_handleSuggestionLive);
    install(m_socket->onAiAutoSent, _prevOnAiAutoSent, &ConversationPage::_handleAutoSentLive);
}

void ConversationPage::_unhookLive()
{
    if (!m_socket) return;
    // Only a slot that still holds this page's own handler gets the saved one back: one installed
    // after it (by another screen) stays, and keeps calling through ours, which then just forwards.
    const auto restore = [this](SocketHandler& slot, const SocketHandler& saved) {
        const auto* mine = slot.target<SlotHandler>();
        if (!mine || mine->tag != m_tag) return;
        // A saved handler of a page that has closed meanwhile only forwards: give back what it saved.
        SocketHandler back = saved;
        while (const auto* closed = back.target<SlotHandler>()) {
            if (closed->owner && !closed->owner->m_disposed) break;
            SocketHandler next = closed->previous;
            back = std::move(next);
        }
        slot = std::move(back);
    };
    restore(m_socket->onMessage, _prevOnMessage);
    restore(m_socket->onAiSuggestionReady, _prevOnAiSuggestionReady);
    restore(m_socket->onAiAutoSent, _prevOnAiAutoSent);
}

bool ConversationPage::_matchesIg(const QJsonObject& event) const
{
    const QString participant = textOf(event.value(u"participantId"));
    return textOf(event.value(u"channel")) == kInstagram && !participant.isEmpty() &&
           participant == m_params.participantId.value_or(QString());
}

bool ConversationPage::_matchesPhone(const QString& value) const
{
    const QString key = digits(value);
    return !key.isEmpty() && key == digits(m_params.phone);
}

void ConversationPage::_handleLive(const QJsonValue& payload)
{
    if (!payload.isObject()) return;
    const QJsonObject event = payload.toObject();
    if (isInstagram()) {
        if (!_matchesIg(event)) return;
        _load(true);
        if (!_igId().isEmpty() && m_inbox) m_inbox->markReadLocallyById(_igId());
        return;
    }
    QString from = digits(textOf(event.value(u"fromPhone")));
    if (from.isEmpty()) from = digits(textOf(event.value(u"from")));
    if (!_matchesPhone(from)) return;
    _appendEcho(echo(QStringLiteral("inbound"), textOf(event.value(u"body")), QStringLiteral("conversation"), false,
                     QStringLiteral("received"), nowText()));
    _scrollToBottom();
    APIService::markConversationRead(m_params.phone);
    if (m_inbox) m_inbox->markReadLocally(m_params.phone);
}

void ConversationPage::_handleSuggestionLive(const QJsonValue& payload)
{
    if (!payload.isObject()) return;
    const QJsonObject event = payload.toObject();
    if (isInstagram() ? !_matchesIg(event) : !_matchesPhone(textOf(event.value(u"customerPhone")))) return;
    const auto draft = PendingSuggestion::fromJson(event);
    if (!draft) return;
    _pending = draft;
    _lastAiAction = QStringLiteral("suggested");
    const QString mode = textOf(event.value(u"mode"));
    if (!mode.isEmpty()) _mode = mode;
    _refresh();
}

void ConversationPage::_handleAutoSentLive(const QJsonValue& payload)
{
    if (!payload.isObject()) return;
    const QJsonObject event = payload.toObject();
    if (!_matchesPhone(textOf(event.value(u"customerPhone")))) return;
    _pending.reset();
    _lastAiAction = QStringLiteral("auto_sent");
    _appendEcho(echo(QStringLiteral("outbound"), textOf(event.value(u"text")), QStringLiteral("TEXT"), false,
                     QStringLiteral("SENT"), nowText(), true));
    _scrollToBottom();
}

// ---- loading --------------------------------------------------------------------------------

bool ConversationPage::_applyThread(const ReplyMap& reply, bool passAi)
{
    const auto thread = ConversationThread::fromJson(reply);
    if (!thread) return false;
    _messages = thread->messages;
    if (thread->conversation) {
        _mode = thread->conversation->mode;
        _pending = thread->conversation->pendingSuggestion;
        _lastAiAction = thread->conversation->lastAiAction;
    }
    if (passAi && thread->ai && m_inbox) m_inbox->setInstanceAiLocally(*thread->ai);
    return true;
}

QFuture<void> ConversationPage::_load(bool silent)
{
    if (!silent) {
        _loading = true;
        _refresh();
    }
    if (isInstagram()) return _loadIg(silent);
    cc::Deferred<void> done;
    const QString phone = m_params.phone;
    then(APIService::getConversationThread(phone), this, [this, done, phone](const ReplyMap& reply) {
        if (m_disposed) return done.resolve();
        const bool read = Reply::ok(reply) && _applyThread(reply, true);
        if (!read && _messages.isEmpty()) m_empty->setProperty("failed", true);
        _loading = false;
        _refresh();
        _scrollToBottom();
        then(APIService::markConversationRead(phone), this, [this, done, phone](const ReplyMap&) {
            if (!m_disposed && m_inbox) m_inbox->markReadLocally(phone);
            done.resolve();
        });
    });
    return done.future();
}

QFuture<void> ConversationPage::_loadIg(bool silent)
{
    const QString id = _igId();
    if (id.isEmpty()) {
        _loading = false;
        _refresh();
        return cc::readyFuture();
    }
    cc::Deferred<void> done;
    then(APIService::igGetConversationThread(id), this, [this, done, id, silent](const ReplyMap& reply) {
        if (m_disposed) return done.resolve();
        // The Instagram reply's AI switches are the instance's too, so they reach the inbox as well.
        const bool read = Reply::ok(reply) && _applyThread(reply, true);
        if (!read) {
            if (_messages.isEmpty()) m_empty->setProperty("failed", true);
            if (!silent) _toast(QStringLiteral("Couldn't load this conversation. Pull to refresh."));
        }
        _loading = false;
        _refresh();
        _scrollToBottom();
        then(APIService::igMarkConversationRead(id), this, [this, done, id](const ReplyMap&) {
            if (!m_disposed && m_inbox) m_inbox->markReadLocallyById(id);
            done.resolve();
        });
    });
    return done.future();
}

// ---- the composer ----------------------------------------------------------------------------

QFuture<void> ConversationPage::_send()
{
    const QString text = _input->toPlainText().trimmed();
    if (text.isEmpty() && !_attach->hasAttachments()) return cc::readyFuture();
    if (_sending) return cc::readyFuture();
    if (isInstagram()) return _sendIg(text);
    return _sendWhatsApp(text);
}

QFuture<void> ConversationPage::_sendWhatsApp(const QString& text)
{
    _sending = true;
    _refresh();
    const QString at = nowText();
    const MediaAttachmentList held = _attach->attachments();
    const QString phone = m_params.phone;
    cc::Deferred<void> done;

    // Ends the send: with `failure` the operator is told, and what was not sent stays held.
    auto finish = [this, done](const std::optional<QString>& failure) {
        _sending = false;
        _refresh();
        _updateCanSend();
        _scrollToBottom();
        if (failure) _toast(*failure);
        done.resolve();
    };
    auto sendText = [this, text, phone, at, finish] {
        if (text.isEmpty()) return finish(std::nullopt);
        then(APIService::sendMessageResult(phone, text), this, [this, text, at, finish](const MessageSendResult& r) {
            if (m_disposed) return;
            if (!chatSendDone(r)) return finish(r.text);
            _appendEcho(echo(QStringLiteral("outbound"), text, QStringLiteral("TEXT"), false, QStringLiteral("SENT"), at));
            // What the operator typed since the send started stays.
            if (_input->toPlainText().trimmed() == text) _input->clear();
            finish(std::nullopt);
        });
    };
    // One attachment after another, never in parallel.
    auto step = std::make_shared<std::function<void(int)>>();
    *step = [this, held, phone, at, sendText, finish, step](int i) {
        if (i == held.size()) {
            _attach->clearAttachments();
            return sendText();
        }
        const auto a = held[i];
        then(APIService::sendMessageAttachmentResult(phone, a->caption, a->path, 2), this,
             [this, a, at, i, held, finish, step](const MessageSendResult& r) {
                 if (m_disposed) return;
                 if (!r.accepted) {
                     // The attachments already sent leave the held list; the rest and the text stay.
                     for (int k = 0; k < i; ++k) {
                         const auto all = _attach->attachments();
                         for (int j = 0; j < all.size(); ++j)
                             if (all[j] == held[k]) {
                                 _attach->removeAttachment(j);
                                 break;
                             }
                     }
                     return finish(r.text);
                 }
                 const QString shown = a->caption.isEmpty() ? u'[' + a->type + u']' : a->caption;
                 _appendEcho(echo(QStringLiteral("outbound"), shown, QStringLiteral("DOCUMENT"), true,
                                  QStringLiteral("SENT"), at));
                 (*step)(i + 1);
             });
    };
    (*step)(0);
    // The step chain holds itself until the send ends.
    then(done.future(), this, [step] { *step = nullptr; });
    return done.future();
}

QFuture<void> ConversationPage::_sendIg(const QString& text)
{
    if (text.isEmpty()) return cc::readyFuture();
    const QString id = _igId();
    if (id.isEmpty()) {
        _toast(QStringLiteral("Can't reply — this conversation isn't addressable."));
        return cc::readyFuture();
    }
    _sending = true;
    const ThreadMessage sent = echo(QStringLiteral("outbound"), text, QStringLiteral("TEXT"), false,
                                    QStringLiteral("queued"), nowText());
    _messages.append(sent);
    _input->clear();
    _refresh();
    _scrollToBottom();
    cc::Deferred<void> done;
    then(APIService::igReply(id, text), this, [this, done, sent, text](const ReplyMap& reply) {
        if (m_disposed) return done.resolve();
        if (Reply::ok(reply) && reply.value(u"success") != QJsonValue(false)) {
            _sending = false;
            _refresh();
            _updateCanSend();
            then(_load(true), this, [done] { done.resolve(); });
            return;
        }
        _sending = false;
        _removeEcho(sent);
        // What was typed comes back, unless the operator has started another reply.
        if (_input->toPlainText().isEmpty()) _input->setPlainText(text);
        _refresh();
        _updateCanSend();
        _toast(errorOrMessage(reply, QStringLiteral("Couldn't send — try again.")));
        done.resolve();
    });
    return done.future();
}

// ---- the draft actions -----------------------------------------------------------------------

std::optional<PendingSuggestion> ConversationPage::_shownDraft() const
{
    // While the operator edits, a newer draft may wait behind the card's chip: the one acted on is
    // the one shown.
    if (m_card && _pending) return m_card->shownSuggestion();
    return _pending;
}

std::optional<PendingSuggestion> ConversationPage::_takeForSend(const PendingSuggestion& draft)
{
    std::optional<PendingSuggestion> newer;
    if (_pending && _pending->aiRequestId != draft.aiRequestId) newer = _pending;
    _pending.reset();
    return newer;
}

void ConversationPage::_restoreDraft(const PendingSuggestion& draft, const std::optional<PendingSuggestion>& newer)
{
    if (!_pending) _pending = newer ? newer : draft;
}

QFuture<void> ConversationPage::_sendSuggestion(const QString& text, bool edited)
{
    const auto shown = _shownDraft();
    if (!shown || text.trimmed().isEmpty()) return cc::readyFuture();
    const PendingSuggestion draft = *shown;
    const QString action = edited ? QStringLiteral("edited") : QStringLiteral("sent");
    const std::optional<QString> finalText = edited ? std::optional<QString>(text) : std::nullopt;
    const bool ig = isInstagram();
    const QString id = _igId();
    const QString phone = m_params.phone;
    if (ig && id.isEmpty()) {
        _toast(QStringLiteral("Can't send — this conversation isn't addressable."));
        return cc::readyFuture();
    }

    // The text goes out as an ordinary message first: whether it went, and what to say if not.
    using Outcome = std::pair<bool, QString>;
    const QFuture<Outcome> sending =
        ig ? cc::mapFuture(APIService::igReply(id, text),
                           [](const ReplyMap& r) -> Outcome {
                               return {Reply::ok(r) && r.value(u"success") != QJsonValue(false),
                                       errorOrMessage(r, QStringLiteral("Couldn't send — try again."))};
                           })
           : cc::mapFuture(APIService::sendMessageResult(phone, text),
                           [](const MessageSendResult& r) -> Outcome { return {chatSendDone(r), r.text}; });
    const ThreadMessage sent = echo(QStringLiteral("outbound"), text, QStringLiteral("TEXT"), false,
                                    ig ? QStringLiteral("queued") : QStringLiteral("SENT"), nowText());
    const auto newer = _takeForSend(draft);
    _messages.append(sent);
    _refresh();
    _scrollToBottom();

    cc::Deferred<void> done;
    const QPointer<ConversationPage> self(this);
    const auto alive = [self] { return self && !self->m_disposed; };
    // Not bound to the page: a draft whose text went out is resolved even when the page has closed,
    // so the backend never offers it again.
    cc::onResult(sending, [=](const Outcome& outcome) {
        if (!outcome.first) {
            if (alive()) {
                self->_removeEcho(sent);
                self->_restoreDraft(draft, newer);
                self->_refresh();
                self->_toast(outcome.second);
            }
            return done.resolve();
        }
        cc::onResult(resolveDraft(ig, id, phone, action, draft.aiRequestId, finalText), [=](const ReplyMap& reply) {
            if (!alive()) return done.resolve();
            self->_dropCard();
            self->_clearRowDraft(action);
            if (!self->_pending) self->_pending = newer;
            if (ig) {
                // The reload shows the message with its real status and any newer draft.
                then(self->_load(true), self, [done] { done.resolve(); });
                return;
            }
            self->_adoptNewerFromResolve(reply);
            self->_refresh();
            done.resolve();
        });
    });
    return done.future();
}

void ConversationPage::_adoptNewerFromResolve(const ReplyMap& reply)
{
    if (!Reply::ok(reply) || reply.value(u"cleared") != QJsonValue(false)) return;
    const QJsonValue conversation = reply.value(u"conversation");
    if (!conversation.isObject()) return;
    const QJsonValue next = conversation.toObject().value(u"pendingSuggestion");
    if (!next.isObject()) return;
    if (const auto draft = PendingSuggestion::fromJson(next.toObject())) {
        _pending = draft;
        _refresh();
    }
}

QFuture<void> ConversationPage::_regenerateSuggestion()
{
    if (isInstagram()) {
        _toast(QStringLiteral("Redraft isn't available for Instagram yet — the AI will draft again on the next message."));
        return cc::readyFuture();
    }
    cc::Deferred<void> done;
    then(APIService::regenerateSuggestion(m_params.phone), this, [this, done](const ReplyMap& reply) {
        if (m_disposed) return done.resolve();
        const QJsonValue suggestion = reply.value(u"suggestion");
        if (Reply::ok(reply) && suggestion.isObject()) {
            if (const auto draft = PendingSuggestion::fromJson(suggestion.toObject())) {
                _pending = draft;
                _refresh();
                return done.resolve();
            }
        }
        const QString skipped = replyText(reply, QStringLiteral("skipped"));
        if (skipped == u"no_knowledge") {
            _toast(QStringLiteral("Couldn't draft — nothing in your knowledge matched."));
        } else if (skipped == u"budget") {
            _toast(QStringLiteral("Daily AI limit reached. Try again tomorrow."));
        } else if (skipped == u"opted_out") {
            _toast(QStringLiteral("This customer has opted out of messages."));
        } else {
            _toast(messageOr(reply, QStringLiteral("Couldn't regenerate — try again.")));
        }
        done.resolve();
    });
    return done.future();
}

QFuture<void> ConversationPage::_dismissSuggestion()
{
    const auto shown = _shownDraft();
    if (!shown) return cc::readyFuture();
    const PendingSuggestion draft = *shown;
    _pending.reset();
    _refresh();
    cc::Deferred<void> done;
    const auto resolving = resolveDraft(isInstagram(), _igId(), m_params.phone, QStringLiteral("dismissed"), draft.aiRequestId);
    then(resolving, this, [this, done](const ReplyMap& reply) {
        if (m_disposed) return done.resolve();
        if (!_pending) _dropCard();
        _clearRowDraft(QStringLiteral("dismissed"));
        _adoptNewerFromResolve(reply);
        _refresh();
        done.resolve();
    });
    return done.future();
}

QFuture<void> ConversationPage::_handoffSuggestion()
{
    const auto shown = _shownDraft();
    if (!shown) return cc::readyFuture();
    const PendingSuggestion draft = *shown;
    cc::Deferred<void> done;
    then(_confirm(QStringLiteral("Hand off to a human?"),
                  QStringLiteral("AI suggestions pause for this conversation until you switch the mode back."),
                  QStringLiteral("Hand off")),
         this, [this, done, draft](bool confirmed) {
             if (!confirmed || m_disposed) return done.resolve();
             const auto resolving = resolveDraft(isInstagram(), _igId(), m_params.phone, QStringLiteral("handoff"),
                                                 draft.aiRequestId);
             then(resolving, this, [this, done](const ReplyMap& reply) {
                 if (m_disposed) return done.resolve();
                 if (!Reply::ok(reply)) {
                     _toast(messageOr(reply, QStringLiteral("Couldn't hand off — try again.")));
                     return done.resolve();
                 }
                 _mode = QStringLiteral("human");
                 _pending.reset();
                 _dropCard();
                 _refresh();
                 _clearRowDraft(QStringLiteral("escalated"));
                 _setRowMode(QStringLiteral("human"));
                 done.resolve();
             });
         });
    return done.future();
}

void ConversationPage::_clearRowDraft(const QString& lastAiAction)
{
    if (!m_inbox) return;
    if (isInstagram()) {
        m_inbox->clearSuggestionLocallyById(_igId(), lastAiAction);
    } else {
        m_inbox->clearSuggestionLocally(m_params.phone, lastAiAction);
    }
}

void ConversationPage::_setRowMode(const QString& mode)
{
    if (!m_inbox) return;
    if (isInstagram()) {
        m_inbox->setModeLocallyById(_igId(), mode);
    } else {
        m_inbox->setModeLocally(m_params.phone, mode);
    }
}

// ---- the mode sheet ---------------------------------------------------------------------------

QColor ConversationPage::modeColor(const QString& mode)
{
    if (mode == u"auto") return AppColors::green;
    if (mode == u"human") return AppColors::amber;
    if (mode == u"off") return AppColors::muted;
    return AppColors::gold;
}

bool ConversationPage::autoRuns(const InstanceAiState& ai)
{
    return ai.enabled && ai.autoReplyEnabled && ai.autoReplyAvailable;
}

QString ConversationPage::modeBadgeText(const QString& mode, const InstanceAiState& ai)
{
    if (mode == u"auto" && !autoRuns(ai)) return QStringLiteral("AUTO · PAUSED");
    return mode.toUpper();
}

QColor ConversationPage::modeBadgeColor(const QString& mode, const InstanceAiState& ai)
{
    if (mode == u"auto" && !autoRuns(ai)) return AppColors::amber;
    return modeColor(mode);
}

QString ConversationPage::autoSubtitle(const InstanceAiState& ai)
{
    if (autoRuns(ai)) return QStringLiteral("AI automatically sends replies it's confident about.");
    if (ai.autoReplyAvailable) return QStringLiteral("Turn on Auto-reply in Settings first.");
    return QStringLiteral("Auto-reply isn't available yet.");
}

InstanceAiState ConversationPage::_ai() const { return m_inbox ? m_inbox->ai() : kDefaultInstanceAiState; }

void ConversationPage::_showModeSheet()
{
    const InstanceAiState ai = _ai();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 18, 8, 16);
    column->setSpacing(2);
    auto* title = plainLabel(QStringLiteral("Conversation mode"), AppType::titleMd());
    title->setContentsMargins(16, 0, 16, 8);
    column->addWidget(title);
    struct Row {
        QString mode, title, subtitle;
        bool enabled;
    };
    const QList<Row> rows{
        {QStringLiteral("off"), QStringLiteral("Off"), QStringLiteral("No AI involvement."), true},
        {QStringLiteral("suggest"), QStringLiteral("Suggest"), QStringLiteral("AI drafts a reply for you to approve."), true},
        {QStringLiteral("auto"), QStringLiteral("Auto"), autoSubtitle(ai), autoRuns(ai)},
        {QStringLiteral("human"), QStringLiteral("Human"), QStringLiteral("Handled by a person — AI pauses."), true},
    };
    auto* sheet = new BottomSheet(this, content, sheetLook());
    for (const Row& r : rows) {
        auto* row = new ModeRow(r.mode, r.title, r.subtitle, r.mode == _mode, content);
        row->setEnabled(r.enabled);
        const QString mode = r.mode;
        connect(row, &QAbstractButton::clicked, sheet, [sheet, mode] { sheet->finish(mode); });
        column->addWidget(row);
    }
    then(sheet->present(), this, [this](const std::optional<QVariant>& chosen) {
        if (m_disposed || !chosen) return;
        _chooseMode(chosen->toString());
    });
}

void ConversationPage::_chooseMode(const QString& mode)
{
    if (mode == _mode) return;
    const auto request = [this, mode] {
        const bool ig = isInstagram();
        const auto reply = ig ? APIService::setIgConversationMode(_igId(), mode)
                              : APIService::setConversationMode(m_params.phone, mode);
        then(reply, this, [this, mode](const ReplyMap& r) {
            if (m_disposed) return;
            if (!Reply::ok(r)) return _toast(messageOr(r, QStringLiteral("Couldn't change the mode.")));
            _mode = mode;
            _refresh();
            _setRowMode(mode);
        });
    };
    if (mode != u"auto") return request();
    then(_confirm(QStringLiteral("Turn on Auto-reply?"),
                  QStringLiteral("AI automatically sends replies it's confident about. Everything else still waits "
                                 "for you, and your handoff rules switch the thread to a human."),
                  QStringLiteral("Turn on")),
         this, [request](bool yes) {
             if (yes) request();
         });
}

QFuture<bool> ConversationPage::_confirm(const QString& title, const QString& text, const QString& action)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(22, 20, 22, 16);
    column->setSpacing(10);
    column->addWidget(plainLabel(title, AppType::displayMd()));
    auto* body = plainLabel(text, AppType::body());
    body->setWordWrap(true);
    column->addWidget(body);
    column->addSpacing(6);
    auto* sheet = new BottomSheet(this, content, sheetLook());
    auto* confirm = new CCPrimaryButton({action, [sheet] { sheet->finish(true); }, false, std::nullopt, true, 46}, content);
    confirm->setObjectName(QStringLiteral("confirm"));
    column->addWidget(confirm);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), content);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setFlat(true);
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 8px; }")
                              .arg(AppColors::muted.name()));
    connect(cancel, &QPushButton::clicked, sheet, [sheet] { sheet->finish(false); });
    column->addWidget(cancel);
    const QPointer<ConversationPage> self(this);
    return cc::mapFuture(sheet->present(), [self](std::optional<QVariant> v) {
        return v && v->toBool() && self && !self->m_disposed;
    });
}

// ---- the view ---------------------------------------------------------------------------------

QString ConversationPage::nowText() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

QString ConversationPage::_displayName() const
{
    const QString name = m_params.name.value_or(QString()).trimmed();
    if (!name.isEmpty()) return name;
    if (!isInstagram()) return m_params.phone;
    const QString handle = m_params.participantHandle.value_or(QString()).trimmed();
    return handle.isEmpty() ? QString() : u'@' + handle;
}

QColor ConversationPage::_accent() const
{
    QString key;
    if (isInstagram()) {
        if (m_params.conversationId) {
            key = *m_params.conversationId;
        } else if (m_params.participantHandle) {
            key = *m_params.participantHandle;
        }
    } else {
        key = m_params.phone;
    }
    if (key.isEmpty()) return AppColors::gold;
    uint sum = 0;
    for (const QChar c : key) sum += c.unicode();
    static const QColor tones[] = {AppColors::gold, AppColors::green, AppColors::slate, AppColors::amber, AppColors::rose};
    return tones[sum % 5];
}

Qt::LayoutDirection ConversationPage::threadDirectionOf(const QList<ThreadMessage>& messages, const QString& displayName)
{
    int rtl = 0, ltr = 0;
    for (const ThreadMessage& m : messages) {
        if (m.text.isEmpty()) continue;
        (ccIsRtl(m.text) ? rtl : ltr) += 1;
    }
    if (rtl == 0 && ltr == 0) return ccDirOf(displayName);
    return rtl < ltr ? Qt::LeftToRight : Qt::RightToLeft;
}

Qt::LayoutDirection ConversationPage::_threadDir() const { return threadDirectionOf(_messages, _displayName()); }

QString ConversationPage::_igHeaderAvatar() const
{
    const QString ref = m_params.avatarRef.value_or(QString());
    if (ref.isEmpty()) return QString();
    return APIService::igAvatarUrl(ref);
}

void ConversationPage::_appendEcho(ThreadMessage message)
{
    _messages.append(std::move(message));
    _refresh();
}

void ConversationPage::_removeEcho(const ThreadMessage& sent)
{
    // The last equal bubble: the echo is the newest of its kind.
    for (qsizetype i = _messages.size() - 1; i >= 0; --i)
        if (_messages[i] == sent) {
            _messages.removeAt(i);
            return;
        }
}

void ConversationPage::_build()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_header());

    m_autoSentNote = new QWidget(content);
    m_autoSentNote->setObjectName(QStringLiteral("autoSentNote"));
    {
        auto* wrap = new QHBoxLayout(m_autoSentNote);
        wrap->setContentsMargins(16, 0, 16, 8);
        auto* note = new QWidget(m_autoSentNote);
        note->setAttribute(Qt::WA_StyledBackground);
        note->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: 10px;")
                                .arg(AppColors::withOpacity(AppColors::green, 0.10).name(QColor::HexArgb),
                                     AppColors::withOpacity(AppColors::green, 0.20).name(QColor::HexArgb)));
        auto* row = new QHBoxLayout(note);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(6);
        auto* icon = new QLabel(Icons::text(Icon::aiAssistant), note);
        icon->setFont(Icons::font(13));
        icon->setStyleSheet(QStringLiteral("color: %1; border: none; background: transparent;").arg(AppColors::green.name()));
        row->addWidget(icon);
        auto* text = plainLabel(QStringLiteral("Last reply sent by AI — it only sends when it's confident."),
                                AppType::caption().withColor(AppColors::green), note);
        text->setStyleSheet(QStringLiteral("color: %1; border: none; background: transparent;").arg(AppColors::green.name()));
        text->setMinimumWidth(40);
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(text, 1);
        wrap->addWidget(note);
    }
    column->addWidget(m_autoSentNote);

    auto* doodle = new ThreadBackdrop(this, content);
    m_area = new QStackedLayout(doodle);
    m_area->setContentsMargins(0, 0, 0, 0);
    m_spinner = new QWidget(doodle);
    {
        auto* centre = new QVBoxLayout(m_spinner);
        centre->addStretch();
        auto* spin = new BusySpinner(28, AppColors::gold, m_spinner);
        centre->addWidget(spin, 0, Qt::AlignCenter);
        centre->addStretch();
    }
    m_area->addWidget(m_spinner);
    m_empty = new QWidget(doodle);
    m_empty->setObjectName(QStringLiteral("emptyState"));
    new QVBoxLayout(m_empty);
    m_empty->layout()->setContentsMargins(0, 0, 0, 0);
    m_area->addWidget(m_empty);
    m_thread = new ThreadMessageView(doodle);
    m_area->addWidget(m_thread);
    column->addWidget(doodle, 1);

    m_cardSlot = new QVBoxLayout;
    m_cardSlot->setContentsMargins(12, 8, 12, 0);
    column->addLayout(m_cardSlot);
    column->addWidget(_composer());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CommandCenterBackground(content, this));
    _refresh();
}

QWidget* ConversationPage::_header()
{
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("threadHeader"));
    if (m_params.embedded) {
        header->setAttribute(Qt::WA_StyledBackground);
        header->setStyleSheet(QStringLiteral("#threadHeader { background: %1; border-bottom: 1px solid %2; }")
                                  .arg(AppColors::paper.name(), AppColors::hairline.name()));
    }
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(m_params.embedded ? 18 : 10, 8, 16, 10);
    row->setSpacing(10);
    if (!m_params.embedded) {
        auto* back = new GlyphButton(Icon::back, AppColors::ink, 38, header);
        back->setObjectName(QStringLiteral("back"));
        back->setAccessibleName(QStringLiteral("Back"));
        connect(back, &QAbstractButton::clicked, this, [this] {
            if (auto* nav = Navigator::of(this); nav && nav->canPop()) nav->pop();
        });
        row->addWidget(back);
    }
    m_avatar = new CCAvatar({_displayName(), _accent(), 38, QString()}, header);
    row->addWidget(m_avatar);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    m_name = plainLabel(_displayName(), AppType::titleMd().withSize(14).withWeight(700), header);
    m_name->setObjectName(QStringLiteral("threadName"));
    // The name reads in its own direction but stays at the start of the header, by the avatar.
    m_name->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    names->addWidget(m_name);
    m_subtitle = plainLabel(QString(), AppType::caption(), header);
    m_subtitle->setObjectName(QStringLiteral("threadSubtitle"));
    names->addWidget(m_subtitle);
    row->addLayout(names, 1);
    auto* badge = new ModeBadge(header);
    badge->setObjectName(QStringLiteral("modeBadge"));
    m_badge = badge;
    connect(m_badge, &QAbstractButton::clicked, this, [this] { _showModeSheet(); });
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    return header;
}

QWidget* ConversationPage::_composer()
{
    m_composerRow = new QWidget;
    auto* row = new QHBoxLayout(m_composerRow);
    row->setContentsMargins(12, 8, 12, 12);
    row->setSpacing(8);
    if (!isInstagram()) {
        auto* tile = new QWidget(m_composerRow);
        tile->setObjectName(QStringLiteral("attachTile"));
        tile->setFixedSize(46, 46);
        tile->setAttribute(Qt::WA_StyledBackground);
        tile->setStyleSheet(QStringLiteral("#attachTile { background: %1; border: 1px solid %2; border-radius: 13px; }")
                                .arg(AppColors::goldSplash.name(QColor::HexArgb),
                                     AppColors::withOpacity(AppColors::gold, 0.25).name(QColor::HexArgb)));
        auto* tileLayout = new QHBoxLayout(tile);
        tileLayout->setContentsMargins(3, 3, 3, 3);
        auto* button = new MediaAttachmentButton(_attach, Icon::create, AppColors::gold,
                                                 QStringLiteral("Add attachment"), tile);
        button->setObjectName(QStringLiteral("attachButton"));
        tileLayout->addWidget(button);
        row->addWidget(tile, 0, Qt::AlignBottom);
    }
    auto* box = new QWidget(m_composerRow);
    box->setObjectName(QStringLiteral("inputBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#inputBox { background: %1; border: 1px solid %2; border-radius: 22px; }")
                           .arg(AppColors::panel.name(), AppColors::hairline.name()));
    box->setMinimumHeight(46);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(14, 4, 14, 4);
    _input = new QPlainTextEdit(box);
    _input->setObjectName(QStringLiteral("composerInput"));
    _input->setPlaceholderText(QStringLiteral("Reply…"));
    _input->setFont(AppType::body().withSize(14).withColor(AppColors::ink).font());
    _input->setFrameShape(QFrame::NoFrame);
    // The rounded box is the field's one frame: the theme's input border and padding stay off.
    _input->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; border: none; padding: 0; }")
                              .arg(AppColors::ink.name()));
    _input->setTabChangesFocus(true);
    _input->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _input->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(_input, &QPlainTextEdit::textChanged, this, [this] { _fitInput(); });
    _fitInput();
    boxLayout->addWidget(_input);
    row->addWidget(box, 1, Qt::AlignBottom);
    auto* send = new CCSendButton(m_composerRow);
    send->setObjectName(QStringLiteral("sendButton"));
    m_sendButton = send;
    connect(send, &QAbstractButton::clicked, this, [this] {
        if (_canSend && !_sending) _send();
    });
    row->addWidget(send, 0, Qt::AlignBottom);
    return m_composerRow;
}

void ConversationPage::_fitInput()
{
    // One to five lines: it grows with its text, then scrolls. The text reads in its own direction;
    // empty, in the thread's.
    const int wanted = int(_input->document()->size().height());
    const int lines = std::clamp(wanted, 1, 5);
    // A scroll bar only once the text is taller than the field (else Qt shows a collapsed stub).
    _input->setVerticalScrollBarPolicy(wanted > 5 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int line = QFontMetrics(_input->font()).lineSpacing();
    _input->setFixedHeight(lines * line + 2 * int(_input->document()->documentMargin()) + 4);
    const QString text = _input->toPlainText();
    const Qt::LayoutDirection dir = text.isEmpty() ? _threadDir() : ccDirOf(text);
    QTextOption opt = _input->document()->defaultTextOption();
    if (opt.textDirection() != dir) {
        opt.setTextDirection(dir);
        opt.setAlignment(Qt::AlignLeading);
        _input->document()->setDefaultTextOption(opt);
        _input->setLayoutDirection(dir);
    }
}

void ConversationPage::_refreshHeader()
{
    if (!m_avatar) return;
    const QString name = _displayName();
    CCAvatar::Options avatar{name, _accent(), 38, QString()};
    if (isInstagram()) {
        avatar.imageUrl = _igHeaderAvatar();
    } else if (m_inbox) {
        avatar.imageUrl = m_inbox->avatarFor(m_params.phone).value_or(QString());
    }
    const CCAvatar::Options& shown = m_avatar->options();
    if (shown.name != avatar.name || shown.imageUrl != avatar.imageUrl) m_avatar->setOptions(avatar);
    m_name->setText(name);
    m_name->setLayoutDirection(ccDirOf(name));
    m_subtitle->setText((isInstagram() ? QStringLiteral("Instagram · ") : QStringLiteral("1:1 · ")) + _mode);
    const InstanceAiState ai = _ai();
    static_cast<ModeBadge*>(m_badge)->set(modeBadgeText(_mode, ai), modeBadgeColor(_mode, ai));
}

void ConversationPage::_refreshCard()
{
    if (!_pending) {
        if (m_card) m_card->hide();
        return;
    }
    if (!m_card) {
        AiSuggestionCard::Callbacks callbacks;
        callbacks.onSend = [this](const QString& text, bool edited) { return _sendSuggestion(text, edited); };
        callbacks.onRegenerate = [this] { return _regenerateSuggestion(); };
        callbacks.onDismiss = [this] { return _dismissSuggestion(); };
        callbacks.onHandoff = [this] { return _handoffSuggestion(); };
        m_card = new AiSuggestionCard(*_pending, false, callbacks);
        m_cardSlot->addWidget(m_card);
    } else {
        m_card->setSuggestion(*_pending);
    }
    m_card->show();
}

void ConversationPage::_dropCard()
{
    // The draft was dealt with: the next one gets a fresh card (no edit, no waiting chip).
    if (m_card) m_card->deleteLater();
    m_card = nullptr;
}

void ConversationPage::_refreshSendButton()
{
    static_cast<CCSendButton*>(m_sendButton)->set(_canSend, _sending);
}

void ConversationPage::_refresh()
{
    if (!m_area) return;
    _refreshHeader();
    m_autoSentNote->setVisible(_lastAiAction == u"auto_sent");
    if (_loading) {
        m_area->setCurrentWidget(m_spinner);
    } else if (_messages.isEmpty()) {
        // The failure view when a load failed before anything was shown; otherwise the empty thread.
        const bool failed = m_empty->property("failed").toBool();
        if (m_empty->property("shownFailed") != QVariant(failed) || m_empty->layout()->count() == 0) {
            while (auto* item = m_empty->layout()->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            const CCEmptyState::Options options =
                failed ? CCEmptyState::Options{Icon::warning, QStringLiteral("Couldn't load this conversation."),
                                               QStringLiteral("Close it and open it again to retry."), AppColors::rose}
                       : CCEmptyState::Options{Icon::speechBubble, QStringLiteral("No messages yet"),
                                               QStringLiteral("Send the first message to start this conversation."),
                                               AppColors::gold};
            auto* state = new CCEmptyState(options, nullptr, m_empty);
            state->setObjectName(failed ? QStringLiteral("loadFailed") : QStringLiteral("noMessages"));
            m_empty->layout()->addWidget(state);
            m_empty->setProperty("shownFailed", failed);
        }
        m_area->setCurrentWidget(m_empty);
    } else {
        m_empty->setProperty("failed", false);
        m_area->setCurrentWidget(m_thread);
    }
    const Qt::LayoutDirection dir = _threadDir();
    m_thread->setMessages(_messages, dir, isInstagram());
    m_composerRow->setLayoutDirection(dir);
    _fitInput();
    _refreshCard();
    _refreshSendButton();
}

void ConversationPage::_scrollToBottom()
{
    // After the next frame, when the list has its new layout.
    QTimer::singleShot(0, this, [this] {
        if (!m_disposed && m_area->currentWidget() == m_thread) m_thread->scrollToBottom();
    });
}

void ConversationPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Snack bars float above the composer, never over the text being typed.
    if (m_composerRow) OverlayHost::of(this)->keepAboveBottomWidget(m_composerRow);
}

void ConversationPage::_toast(const QString& text)
{
    if (m_disposed || !isVisible()) return;
    OverlayHost::of(this)->showSnackBar(CommandCenterTheme::neutralSnackBar(text));
}

void ConversationPage::_updateCanSend()
{
    if (m_disposed) return;
    _canSend = !_input->toPlainText().trimmed().isEmpty() || _attach->hasAttachments();
    _refreshSendButton();
}
