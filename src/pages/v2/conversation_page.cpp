/*
 * Shows one conversation as a column of header, notes, thread area, draft card and composer, and
 * turns presses into calls on a ConversationController. What the controller holds comes back
 * through its signals: handlers bring the message list up to date where it changed, then
 * _refresh() derives the header, the visible area, the card and the send button from the current
 * state. The constructor creates the controller, then the widgets, then the connections, and calls
 * load() last, because each step uses the ones before it. Sheets answer later through futures, so
 * their callbacks check m_disposed before they act on the controller.
 */
#include "pages/v2/conversation_page.h"

#include "api/api_service.h"
#include "pages/live_link_banner.h"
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
#include "utils/shown_name.h"
#include "widgets/cc_avatar.h"
#include "widgets/cc_background.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_common.h"
#include "widgets/cc_empty_state.h"
#include "widgets/cc_send_button.h"
#include "widgets/cc_text_field.h"
#include "widgets/chat_doodle_background.h"
#include "widgets/sent_text_mark.h"
#include "widgets/styled_label.h"

#include <QAbstractButton>
#include <QHBoxLayout>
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

// The plain text format makes markup characters in the text show as typed. The reading direction
// is taken from this first text only, so whoever changes the text later must set the direction
// again if it matters.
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
        // Set again on every change of the inbox: only a new text asks the window to lay out again.
        if (text == this->text() && color == m_color) return;
        const bool resized = text != this->text();
        setText(text);
        setAccessibleName(text);
        m_color = color;
        if (resized) updateGeometry();
        update();
    }
    QColor color() const { return m_color; }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        // Leaves 9 px at each side and 4 px above and below the centred text: a text 60 px wide
        // gives a badge 78 px wide.
        return {fm.horizontalAdvance(text()) + 18, fm.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppColors::withOpacity(m_color, 0.22), 1));
        p.setBrush(AppColors::withOpacity(m_color, 0.14));
        // A 1 px pen is centred on the path, so the half pixel inset keeps the whole outline
        // inside the widget instead of cutting it at the edge.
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
        // Gives each row a name of its own within the sheet, such as "mode-auto".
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
        // The opacity stays on the painter, so the dot and both texts below are dimmed along with
        // it.
        if (!isEnabled()) p.setOpacity(0.45);
        const QRectF r = rect();
        p.setPen(Qt::NoPen);
        p.setBrush(ConversationPage::modeColor(m_mode));
        p.drawEllipse(QRectF(r.left() + 16, r.center().y() - 5, 10, 10));
        const qreal textLeft = r.left() + 40;
        // A current row keeps room for the check, which starts 40 px from the right edge. At a
        // width of 360 the texts run from 40 to 316 and the check from 320; without a check they
        // run to 344.
        const qreal textRight = r.right() - (m_current ? 44 : 16);
        p.setFont(AppType::titleMd().font());
        p.setPen(AppColors::ink);
        p.drawText(QRectF(textLeft, r.top() + 9, textRight - textLeft, 20), Qt::AlignLeft | Qt::AlignVCenter, m_title);
        p.setFont(AppType::caption().font());
        p.setPen(AppColors::muted);
        // Only the subtitle is shortened to fit. The metrics are taken from the painter's font
        // after it was set to the caption style, so the measured width matches what is drawn.
        p.drawText(QRectF(textLeft, r.top() + 30, textRight - textLeft, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(p.font()).elidedText(m_subtitle, Qt::ElideRight, int(textRight - textLeft)));
        if (m_current) Icons::paint(p, QRectF(r.right() - 40, r.top(), 24, r.height()), Icon::sentCheck, 18, AppColors::gold);
    }

private:
    QString m_mode, m_title, m_subtitle;
    bool m_current;
};

// The doodle over the page background. Both come from kept pictures (the page background's for the
// page's size, the pattern's), so that neither a message list scrolled over them nor the thread
// area changing size (a draft card, the note above it, a composer that grows) draws them again. The
// message list draws the part under it itself (paintUnder), so that it repaints alone.
class ThreadBackdrop : public ChatDoodleBackground {
public:
    ThreadBackdrop(QWidget* page, QWidget* parent) : ChatDoodleBackground(parent), m_page(page)
    {
        // Qt no longer clears the widget before painting, so paintBackdrop() has to cover all of
        // the region it is given; a gap would show stale pixels.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // The backdrop under `child` (a widget over it), in the child's coordinates.
    void paintUnder(QPainter& p, const QWidget* child, const QRegion& region)
    {
        // With the child at (0, 30), its pixel (5, 10) is the backdrop's (5, 40): the painter
        // moves by the negative offset and the region by the positive one. mapTo() requires the
        // child to be inside this widget.
        const QPoint at = child->mapTo(this, QPoint(0, 0));
        p.translate(-at);
        paintBackdrop(p, region.translated(at));
        // Puts the painter back where it was, since the child goes on drawing its messages with
        // it.
        p.translate(at);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        paintBackdrop(p, event->region());
    }

private:
    void paintBackdrop(QPainter& p, const QRegion& region)
    {
        // The page background is drawn at the size of the whole page, shifted so that this widget
        // shows its own part of it. For a backdrop 60 px below the top of a 400 by 800 page, the
        // rectangle starts at (0, -60) and measures 400 by 800, so it continues without a seam.
        // mapTo() requires the page to be an ancestor.
        const QPoint at = m_page ? mapTo(m_page, QPoint(0, 0)) : QPoint();
        const QSize pageSize = m_page ? m_page->size() : size();
        CommandCenterBackground::paint(p, QRectF(QPointF(-at), QSizeF(pageSize)));
        paintKeptPattern(p, region);
    }

    // Turns null when the page is destroyed; painting then falls back to this widget's own
    // rectangle.
    QPointer<QWidget> m_page;
};

SheetOptions sheetLook()
{
    SheetOptions o;
    o.surface = SurfaceStyle{AppColors::paper, QColor(), 20, true};
    return o;
}

} // namespace

ConversationPage::ConversationPage(Params params, InboxProvider* inbox, SocketService* socket, QWidget* parent)
    : QWidget(parent), m_inbox(inbox)
{
    // Without a socket of its own the page uses the shared one. The controller and the banner
    // built in _build() get the same object, so both follow one link.
    SocketService* session = socket ? socket : &SocketService::instance();
    // Takes over the params, so the constructor's parameter must not be read after this line. It
    // has to exist before _build(), which asks for the conversation's details and attachments
    // while making the header and composer.
    m_controller = new ConversationController(std::move(params), inbox, session, this);
    _build(session);
    connect(_input, &QPlainTextEdit::textChanged, this, [this] { _updateCanSend(); });
    if (m_inbox) connect(m_inbox, &InboxProvider::changed, this, [this] { _refreshHeader(); });

    connect(m_controller, &ConversationController::loaded, this, &ConversationPage::_onLoaded);
    connect(m_controller, &ConversationController::messageAppended, this, &ConversationPage::_onAppended);
    // The direction counters only ever grow, so a removal can't be subtracted from them: the
    // remaining messages are counted and handed to the view again.
    connect(m_controller, &ConversationController::messageRemoved, this, [this] {
        _showAll();
        _refresh();
    });
    connect(m_controller, &ConversationController::changed, this, &ConversationPage::_onChanged);
    connect(m_controller, &ConversationController::draftSettled, this, &ConversationPage::_dropCard);
    connect(m_controller, &ConversationController::failed, this, &ConversationPage::_toast);
    // Attachments alone can make a message sendable, so the button's state is worked out again
    // here as it is on typing.
    connect(m_controller, &ConversationController::attachmentsChanged, this, [this] {
        _refresh();
        _updateCanSend();
    });
    m_sentText = new SentTextMark(_input);
    connect(m_controller, &ConversationController::composerText, this, [this](const QString& text, bool taken) {
        if (taken) {
            // What the operator typed since the press stays, and nothing of what went.
            m_sentText->sent();
        } else if (_input->toPlainText().isEmpty()) {
            // A refused reply comes back, unless the operator has started another one.
            _input->setPlainText(text);
        }
    });

    // What was typed here and not sent comes back (after a relink, or when the thread is opened
    // again); from now on every change of the field is kept.
    if (m_inbox) {
        // The kept text goes in before the connection that keeps changes is made, so restoring it
        // does not write it back. The earlier textChanged connection is already live and enables
        // the send button for it.
        const QString kept = m_inbox->unsentReplies().text(m_controller->unsentKey());
        if (!kept.isEmpty()) {
            _input->setPlainText(kept);
            // setPlainText() leaves the cursor at the start; typing should go on after the
            // restored text.
            _input->moveCursor(QTextCursor::End);
        }
        // The connection is stored so that dispose() can cut this one alone.
        m_keepUnsent = connect(_input, &QPlainTextEdit::textChanged, this, [this] {
            if (m_inbox) m_inbox->unsentReplies().keep(m_controller->unsentKey(), _input->toPlainText());
        });
    }

    // Comes after all the connections, so that no signal of the load can go unheard, even one sent
    // before load() returns.
    m_controller->load();
    if (isInstagram()) {
        // The header works out its avatar address again once the credentials call has ended,
        // whatever its outcome. It is redrawn only if something it shows came out different.
        cc::whenDone(APIService::primeIgCredentials(), this, [this](auto) { _refreshHeader(); });
    } else if (m_inbox) {
        // The parameter hides the accessor of the same name and has been moved from, so this-> is
        // needed to reach the phone.
        m_inbox->fetchAvatars({this->params().phone});
    }
}

ConversationPage::~ConversationPage() { dispose(); }

// Can be called ahead of the destructor, which calls it again; the flag makes the second call do
// nothing. It is set first, so that anything triggered by the steps below already finds the page
// disposed.
void ConversationPage::dispose()
{
    if (m_disposed) return;
    m_disposed = true;
    // What the field holds now is kept; its teardown must not change that.
    disconnect(m_keepUnsent);
    m_controller->dispose();
}

void ConversationPage::TextDirections::add(const ThreadMessage& message)
{
    // Messages without text, such as a bare attachment, have no direction and count for neither
    // side. The conditional picks which of the two counters is raised.
    if (!message.text.isEmpty()) (ccIsRtl(message.text) ? rtl : ltr) += 1;
}

Qt::LayoutDirection ConversationPage::TextDirections::direction(const QString& displayName) const
{
    // Without any text to count, the name of the other side decides.
    if (rtl == 0 && ltr == 0) return ccDirOf(displayName);
    // The majority wins and a tie reads right to left: 1 against 2 left-to-right messages gives
    // left to right, 2 against 2 gives right to left.
    return rtl < ltr ? Qt::LeftToRight : Qt::RightToLeft;
}

// ---- what the controller tells --------------------------------------------------------------

void ConversationPage::_showAll()
{
    // Starts from zero, because add() only raises the counters and a second pass would count the
    // messages twice.
    m_directions = {};
    for (const ThreadMessage& m : messages()) m_directions.add(m);
    m_thread->setMessages(messages(), _threadDir(), isInstagram());
}

void ConversationPage::_onLoaded(bool ok)
{
    // The failure view while no load has brought anything to show; a later good load (a retry, the
    // reload when the live link is back) replaces it.
    m_empty->setProperty("failed", !ok && messages().isEmpty());
    _showAll();
    _refresh();
    _scrollToBottom();
}

void ConversationPage::_onAppended(const ThreadMessage& message)
{
    // Counted before the direction is asked for, so the new message has its say in it.
    m_directions.add(message);
    const Qt::LayoutDirection dir = _threadDir();
    // One new bubble, unless the thread turned to read the other way.
    if (dir == m_thread->threadDirection() && m_thread->messages().size() + 1 == messages().size()) {
        m_thread->appendMessage(message);
    } else {
        m_thread->setMessages(messages(), dir, isInstagram());
    }
    _refresh();
    _scrollToBottom();
}

void ConversationPage::_onChanged()
{
    _refresh();
    _updateCanSend();
    // A finished send shows its end.
    if (std::exchange(m_wasSending, sending()) && !sending()) _scrollToBottom();
}

// ---- the composer and the draft actions --------------------------------------------------------

void ConversationPage::_send()
{
    // A press during a running send is ignored, so the same text can't go out twice.
    if (!_canSend || sending()) return;
    // The mark is set before send() starts, so that it is in place when composerText reports the
    // text as taken, even if that happens before send() returns. It is released when the send
    // ends, whether or not it succeeded.
    m_sentText->take();
    cc::whenDone(m_controller->send(_input->toPlainText().trimmed()), this, [this](auto) { m_sentText->release(); });
}

// Names the draft that the card's actions apply to. With no draft pending the result is empty even
// if a hidden card still exists, and the actions then return a finished future without calling the
// controller.
std::optional<PendingSuggestion> ConversationPage::_shownDraft() const
{
    // While the operator edits, a newer draft may wait behind the card's chip: the one acted on is
    // the one shown.
    if (m_card && pending()) return m_card->shownSuggestion();
    return pending();
}

QFuture<void> ConversationPage::_sendSuggestion(const QString& text, bool edited)
{
    const auto shown = _shownDraft();
    if (!shown) return cc::readyFuture();
    return m_controller->sendSuggestion(*shown, text, edited);
}

QFuture<void> ConversationPage::_dismissSuggestion()
{
    const auto shown = _shownDraft();
    if (!shown) return cc::readyFuture();
    return m_controller->dismissSuggestion(*shown);
}

QFuture<void> ConversationPage::_handoffSuggestion()
{
    const auto shown = _shownDraft();
    if (!shown) return cc::readyFuture();
    // Copied before the question is asked: a newer draft may arrive while the sheet is open, and
    // the handoff must concern the one that was on the card when the button was pressed.
    const PendingSuggestion draft = *shown;
    cc::Deferred<void> done;
    cc::whenDone(_confirm(QStringLiteral("Hand off to a human?"),
                          QStringLiteral("AI suggestions pause for this conversation until you switch the mode back."),
                          QStringLiteral("Hand off")),
                 this, [this, done, draft](QFuture<bool> confirmed) {
                     // A refusal also resolves the future, otherwise the card would wait for its
                     // handoff without end.
                     if (!confirmed.result() || m_disposed) return done.resolve();
                     cc::whenDone(m_controller->handoffSuggestion(draft), this, [done](auto) { done.resolve(); });
                 });
    return done.future();
}

// ---- the mode sheet ---------------------------------------------------------------------------

QColor ConversationPage::modeColor(const QString& mode)
{
    if (mode == u"auto") return AppColors::green;
    if (mode == u"human") return AppColors::amber;
    if (mode == u"off") return AppColors::muted;
    // The colour for "suggest", and for a mode that none of the lines above knows.
    return AppColors::gold;
}

// Replies go out on their own only when all three flags hold. The badge, the subtitle and the
// sheet's Auto row ask here, so they can't disagree.
bool ConversationPage::autoRuns(const InstanceAiState& ai)
{
    return ai.enabled && ai.autoReplyEnabled && ai.autoReplyAvailable;
}

QString ConversationPage::modeBadgeText(const QString& mode, const InstanceAiState& ai)
{
    // A thread can be set to auto while the instance does not allow it. With autoReplyEnabled off,
    // mode "auto" reads "AUTO · PAUSED", and modeBadgeColor() uses the same test to turn it amber.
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
    // Reached when auto-reply is available but at least one of the other two flags is off.
    if (ai.autoReplyAvailable) return QStringLiteral("Turn on Auto-reply in Settings first.");
    return QStringLiteral("Auto-reply isn't available yet.");
}

// Without an inbox the page works with the default state instead of failing.
InstanceAiState ConversationPage::_ai() const { return m_inbox ? m_inbox->ai() : kDefaultInstanceAiState; }

void ConversationPage::_showModeSheet()
{
    // The state is read once: the rows keep what was true when the sheet opened, even if the inbox
    // changes meanwhile.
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
        auto* row = new ModeRow(r.mode, r.title, r.subtitle, r.mode == mode(), content);
        // A disabled button sends no clicks, so Auto can't be chosen while autoRuns() is false;
        // its subtitle tells why.
        row->setEnabled(r.enabled);
        // Copied for the callback, because the click comes after this function has returned and
        // its rows are gone.
        const QString mode = r.mode;
        connect(row, &QAbstractButton::clicked, sheet, [sheet, mode] { sheet->finish(mode); });
        column->addWidget(row);
    }
    cc::whenDone(sheet->present(), this, [this](QFuture<std::optional<QVariant>> f) {
        const std::optional<QVariant> chosen = f.result();
        // An empty result means the sheet closed without a row being chosen, which leaves the mode
        // as it is.
        if (m_disposed || !chosen) return;
        _chooseMode(chosen->toString());
    });
}

void ConversationPage::_chooseMode(const QString& mode)
{
    // Compared with the mode at the moment of choosing, which may have changed since the sheet
    // opened. Tapping the row of the current mode does nothing.
    if (mode == this->mode()) return;
    // The other modes apply at once. Auto is asked about first, since it lets replies go out
    // without approval.
    if (mode != u"auto") return m_controller->setMode(mode);
    cc::whenDone(_confirm(QStringLiteral("Turn on Auto-reply?"),
                          QStringLiteral("AI automatically sends replies it's confident about. Everything else still waits "
                                         "for you, and your handoff rules switch the thread to a human."),
                          QStringLiteral("Turn on")),
                 this, [this, mode](QFuture<bool> yes) {
                     if (yes.result() && !m_disposed) m_controller->setMode(mode);
                 });
}

// Asks a yes or no question in a bottom sheet. The future gives true only for the action button;
// Cancel, a sheet closed without an answer and a page disposed meanwhile all give false, so
// callers need to handle just one kind of refusal.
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
    // Made before the two buttons because their callbacks capture it. It is presented only after
    // the content is filled.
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
    // Unlike whenDone(), mapFuture() gets no owner here, so the callback may run after the page is
    // gone. The guarded pointer makes that a false instead of an access to a dead object.
    const QPointer<ConversationPage> self(this);
    return cc::mapFuture(sheet->present(), [self](std::optional<QVariant> v) {
        return v && v->toBool() && self && !self->m_disposed;
    });
}

// ---- the view ---------------------------------------------------------------------------------

QString ConversationPage::_displayName() const
{
    // Names come from outside: shown on one line, without control characters.
    const QString name = ShownName::of(params().name.value_or(QString())).trimmed();
    // When no name is left after cleaning, a phone thread shows its number and an Instagram thread
    // its handle.
    if (!name.isEmpty()) return name;
    if (!isInstagram()) return params().phone;
    const QString handle = ShownName::of(params().participantHandle.value_or(QString())).trimmed();
    // An empty handle gives an empty name rather than a lone "@".
    return handle.isEmpty() ? QString() : u'@' + handle;
}

QColor ConversationPage::_accent() const
{
    // The colour hangs on the conversation's identity and not on its name, so it stays the same
    // when a name becomes known later.
    QString key;
    if (isInstagram()) {
        if (params().conversationId) {
            key = *params().conversationId;
        } else if (params().participantHandle) {
            key = *params().participantHandle;
        }
    } else {
        key = params().phone;
    }
    if (key.isEmpty()) return AppColors::gold;
    uint sum = 0;
    // Adds up the character codes: "123" gives 49 + 50 + 51 = 150, remainder 0, gold; "124" gives
    // 151, remainder 1, green. An overflow would only wrap, as the sum is unsigned.
    for (const QChar c : key) sum += c.unicode();
    static const QColor tones[] = {AppColors::gold, AppColors::green, AppColors::slate, AppColors::amber, AppColors::rose};
    // The 5 must match the length of the list above.
    return tones[sum % 5];
}

// Counts a whole list with the same rules as the page's running count, so both give one answer for
// the same messages and name.
Qt::LayoutDirection ConversationPage::threadDirectionOf(const QList<ThreadMessage>& messages, const QString& displayName)
{
    TextDirections count;
    for (const ThreadMessage& m : messages) count.add(m);
    return count.direction(displayName);
}

// Uses the running count rather than walking the messages, since it is asked for on each refresh.
Qt::LayoutDirection ConversationPage::_threadDir() const { return m_directions.direction(_displayName()); }

QString ConversationPage::_igHeaderAvatar() const
{
    const QString ref = params().avatarRef.value_or(QString());
    if (ref.isEmpty()) return QString();
    return APIService::igAvatarUrl(ref);
}

void ConversationPage::_build(SocketService* session)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_header());
    // A full-page thread covers its shell's strip, so it says itself when the live link is down.
    if (!params().embedded) column->addWidget(new LiveLinkBanner(session, content));

    m_autoSentNote = new QWidget(content);
    m_autoSentNote->setObjectName(QStringLiteral("autoSentNote"));
    {
        auto* wrap = new QHBoxLayout(m_autoSentNote);
        wrap->setContentsMargins(16, 0, 16, 8);
        auto* note = new QWidget(m_autoSentNote);
        note->setAttribute(Qt::WA_StyledBackground);
        // This style has no selector, so its fill and border reach the child labels too; that is
        // why both of them set a transparent background and no border.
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
        // The text's full width is left out of the layout's demands, so the long sentence can't
        // force a narrow page wider; it may shrink to the 40 px set above.
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(text, 1);
        wrap->addWidget(note);
    }
    column->addWidget(m_autoSentNote);

    auto* doodle = new ThreadBackdrop(this, content);
    // Holds the spinner, the empty state and the message list on top of each other, one visible at
    // a time; _refresh() picks which.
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
    // The view paints the piece of backdrop behind itself through this callback. Both captured
    // pointers stay good as long as the view does, because doodle is its parent.
    m_thread->setBackdrop([doodle, view = m_thread](QPainter& p, const QRegion& region) { doodle->paintUnder(p, view, region); });
    m_area->addWidget(m_thread);
    // The one stretching entry of the column: extra height goes to the thread, and a card or a
    // growing composer takes its height from there.
    column->addWidget(doodle, 1);

    // Stays empty until _refreshCard() puts the first draft's card in it.
    m_cardSlot = new QVBoxLayout;
    m_cardSlot->setContentsMargins(12, 8, 12, 0);
    column->addLayout(m_cardSlot);
    column->addWidget(_composer());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CommandCenterBackground(content, this));
    // Must come last, since it touches the widgets of the header, the thread area and the
    // composer.
    _refresh();
}

QWidget* ConversationPage::_header()
{
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("threadHeader"));
    if (params().embedded) {
        header->setAttribute(Qt::WA_StyledBackground);
        // The selector by name keeps the fill and the bottom line on the header itself and off the
        // labels inside it.
        header->setStyleSheet(QStringLiteral("#threadHeader { background: %1; border-bottom: 1px solid %2; }")
                                  .arg(AppColors::paper.name(), AppColors::hairline.name()));
    }
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(params().embedded ? 18 : 10, 8, 16, 10);
    row->setSpacing(10);
    if (!params().embedded) {
        auto* back = new GlyphButton(Icon::back, AppColors::ink, 38, header);
        back->setObjectName(QStringLiteral("back"));
        back->setAccessibleName(QStringLiteral("Back"));
        connect(back, &QAbstractButton::clicked, this, [this] {
            // The navigator is looked up at the press, and nothing is popped when there is none or
            // when this page is its last.
            if (auto* nav = Navigator::of(this); nav && nav->canPop()) nav->pop();
        });
        row->addWidget(back);
    }
    // Begins without a picture; _refreshHeader() supplies the address when one is known.
    m_avatar = new CCAvatar({_displayName(), _accent(), 38, QString()}, header);
    row->addWidget(m_avatar);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    auto* name = new StyledLabel(_displayName(), AppType::titleMd().withSize(14).withWeight(700),
                                 header);
    name->setElideMode(Qt::ElideRight);
    m_name = name;
    m_name->setObjectName(QStringLiteral("threadName"));
    // The name reads in its own direction but stays at the start of the header, by the avatar.
    m_name->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    // A long name must not widen the header, so its own width is ignored and it is elided to the
    // room that is left.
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
    // Instagram threads get no attachment button, so the input box comes first in the row.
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
        auto* button = new MediaAttachmentButton(attachments(), Icon::create, AppColors::gold,
                                                 QStringLiteral("Add attachment"), tile);
        button->setObjectName(QStringLiteral("attachButton"));
        tileLayout->addWidget(button);
        // The tile and the send button keep to the bottom of the row, level with the last line of
        // a field that has grown.
        row->addWidget(tile, 0, Qt::AlignBottom);
    }
    auto* box = new QWidget(m_composerRow);
    box->setObjectName(QStringLiteral("inputBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#inputBox { background: %1; border: 1px solid %2; border-radius: 22px; }")
                           .arg(AppColors::panel.name(), AppColors::hairline.name()));
    // As high as the attachment tile, so the row is even while the text fits on one line.
    box->setMinimumHeight(46);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(14, 4, 14, 4);
    // One to five lines: it grows with its text, then scrolls. The text reads in its own direction;
    // empty, in the thread's. The rounded box is the field's one frame.
    auto* input = new CCTextEdit(1, 5, box);
    input->setBare();
    // Asked through a callback, so an empty field follows the thread when its direction changes.
    input->setEmptyDirection([this] { return _threadDir(); });
    // Stored under the base type, but _refresh() casts it back to CCTextEdit, so another kind of
    // field here would break that cast.
    _input = input;
    _input->setObjectName(QStringLiteral("composerInput"));
    _input->setPlaceholderText(QStringLiteral("Reply…"));
    _input->setFont(AppType::body().withSize(14).withColor(AppColors::ink).font());
    boxLayout->addWidget(_input);
    row->addWidget(box, 1, Qt::AlignBottom);
    auto* send = new CCSendButton(m_composerRow);
    send->setObjectName(QStringLiteral("sendButton"));
    m_sendButton = send;
    connect(send, &QAbstractButton::clicked, this, [this] {
        _send();
    });
    row->addWidget(send, 0, Qt::AlignBottom);
    return m_composerRow;
}

void ConversationPage::_refreshHeader()
{
    if (!m_avatar) return;
    const QString name = _displayName();
    CCAvatar::Options avatar{name, _accent(), 38, QString()};
    if (isInstagram()) {
        avatar.imageUrl = _igHeaderAvatar();
    } else if (m_inbox) {
        avatar.imageUrl = m_inbox->avatarFor(params().phone).value_or(QString());
    }
    const InstanceAiState ai = _ai();
    // Called on every change of the inbox (each live event of any row): the header is touched only
    // when something it shows changed.
    const HeaderInputs inputs{name, avatar.imageUrl, mode(), ai};
    // Nothing is remembered before the first call, so that one always fills in the header.
    if (m_headerShown && *m_headerShown == inputs) return;
    m_headerShown = inputs;
    const CCAvatar::Options& shown = m_avatar->options();
    // Compared on its own, so that a change of mode or AI state does not set up the avatar again.
    if (shown.name != avatar.name || shown.imageUrl != avatar.imageUrl) m_avatar->setOptions(avatar);
    m_name->setText(name);
    m_name->setLayoutDirection(ccDirOf(name));
    m_subtitle->setText((isInstagram() ? QStringLiteral("Instagram · ") : QStringLiteral("1:1 · ")) + mode());
    // The cast relies on _header() having stored a ModeBadge in m_badge.
    static_cast<ModeBadge*>(m_badge)->set(modeBadgeText(mode(), ai), modeBadgeColor(mode(), ai));
}

void ConversationPage::_refreshCard()
{
    const auto& draft = pending();
    if (!draft) {
        // Only hidden, not deleted: if a draft appears again without the last one having been
        // settled, the same card goes on being used.
        if (m_card) m_card->hide();
        return;
    }
    if (!m_card) {
        AiSuggestionCard::Callbacks callbacks;
        // Send, dismiss and handoff go through the page's own methods, which look up the shown
        // draft at the moment of the press instead of holding on to the one the card was made
        // with.
        callbacks.onSend = [this](const QString& text, bool edited) { return _sendSuggestion(text, edited); };
        callbacks.onRegenerate = [this] { return m_controller->regenerateSuggestion(); };
        callbacks.onDismiss = [this] { return _dismissSuggestion(); };
        callbacks.onHandoff = [this] { return _handoffSuggestion(); };
        m_card = new AiSuggestionCard(*draft, false, callbacks);
        m_cardSlot->addWidget(m_card);
        // The draft's buttons are pressed as the composer's are: snack bars float above the card.
        OverlayHost::keepSnackBarsAbove(m_card);
    } else {
        // Runs on each refresh with a pending draft, so the card is often given the one it already
        // has.
        m_card->setSuggestion(*draft);
    }
    m_card->show();
}

void ConversationPage::_dropCard()
{
    // The draft was dealt with: the next one gets a fresh card (no edit, no waiting chip).
    if (m_card) m_card->deleteLater();
    // Cleared at once, so the next _refreshCard() makes a new card. The old one is deleted later
    // from the event loop, because the settling may have started in one of its own buttons, whose
    // handler is then still running.
    m_card = nullptr;
}

void ConversationPage::_refreshSendButton()
{
    // Shows the stored _canSend without working it out again; whoever changes the text or the
    // attachments has to go through _updateCanSend().
    static_cast<CCSendButton*>(m_sendButton)->set(_canSend, sending());
}

void ConversationPage::_refresh()
{
    if (!m_area) return;
    _refreshHeader();
    m_autoSentNote->setVisible(lastAiAction() == u"auto_sent");
    // Loading comes before the other cases, so the spinner shows even if the list already holds
    // messages.
    if (loading()) {
        m_area->setCurrentWidget(m_spinner);
    } else if (messages().isEmpty()) {
        // The failure view when a load failed before anything was shown; otherwise the empty thread.
        const bool failed = m_empty->property("failed").toBool();
        // The "shownFailed" property remembers which of the two views stands here. Unset at first,
        // it differs from both true and false, so the first pass builds one; later passes with the
        // same outcome keep the widgets.
        if (m_empty->property("shownFailed") != QVariant(failed) || m_empty->layout()->count() == 0) {
            // takeAt() hands over the layout item but does not delete its widget, so both are
            // deleted here.
            while (auto* item = m_empty->layout()->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            const CCEmptyState::Options options =
                failed ? CCEmptyState::Options{Icon::warning, QStringLiteral("Couldn't load this conversation."),
                                               QStringLiteral("Check the connection and try again. It also loads by "
                                                              "itself once the connection is back."),
                                               AppColors::rose}
                       : CCEmptyState::Options{Icon::speechBubble, QStringLiteral("No messages yet"),
                                               QStringLiteral("Send the first message to start this conversation."),
                                               AppColors::gold};
            QWidget* retry = nullptr;
            if (failed) {
                // A retry takes the same path as the first load, and its outcome arrives in
                // _onLoaded().
                retry = new CCPrimaryButton({QStringLiteral("Try again"), [this] { m_controller->load(); }, false,
                                             Icon::refresh});
                retry->setObjectName(QStringLiteral("retryLoad"));
            }
            auto* state = new CCEmptyState(options, retry, m_empty);
            state->setObjectName(failed ? QStringLiteral("loadFailed") : QStringLiteral("noMessages"));
            m_empty->layout()->addWidget(state);
            m_empty->setProperty("shownFailed", failed);
        }
        m_area->setCurrentWidget(m_empty);
    } else {
        // Once messages have been shown the failure is forgotten: if the list becomes empty later,
        // the page says "No messages yet" instead of offering a retry.
        m_empty->setProperty("failed", false);
        m_area->setCurrentWidget(m_thread);
    }
    m_composerRow->setLayoutDirection(_threadDir());
    // Comes after the row's direction is set, because Qt passes that on to child widgets that have
    // none of their own.
    static_cast<CCTextEdit*>(_input)->followText();
    _refreshCard();
    _refreshSendButton();
}

void ConversationPage::_scrollToBottom()
{
    // After the next frame, when the list has its new layout.
    QTimer::singleShot(0, this, [this] {
        // Checked when the timer fires, not when it is set: by then the page may be disposed, or
        // the spinner or the empty state may have taken the list's place.
        if (!m_disposed && m_area->currentWidget() == m_thread) m_thread->scrollToBottom();
    });
}

void ConversationPage::showEvent(QShowEvent* event)
{
    // The overlay host is asked for on each show, when the page has its place in a window, and not
    // while it is being built.
    QWidget::showEvent(event);
    // Snack bars float above the composer, never over the text being typed.
    if (m_composerRow) OverlayHost::of(this)->keepAboveBottomWidget(m_composerRow);
}

void ConversationPage::_toast(const QString& text)
{
    // A notice for a hidden or disposed page is dropped, not kept for later.
    if (m_disposed || !isVisible()) return;
    SnackBar bar = CommandCenterTheme::neutralSnackBar(text);
    // Beside the inbox on the desktop, the bar stands over the thread it speaks of.
    bar.area = this;
    OverlayHost::of(this)->showSnackBar(std::move(bar));
}

void ConversationPage::_updateCanSend()
{
    if (m_disposed) return;
    // Text of spaces or line breaks alone does not count, just as _send() trims what it sends, but
    // an attachment is enough without text. A field holding two spaces and no attachment leaves
    // the button off.
    _canSend = !_input->toPlainText().trimmed().isEmpty() || attachments()->hasAttachments();
    _refreshSendButton();
}
