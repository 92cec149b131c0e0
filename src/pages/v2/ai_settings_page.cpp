/*
 * Builds the AI assistant's settings screen: two switches backed by the company profile on the
 * server, and the questions asked before auto-reply goes on. Loading and saving both end in
 * _adopt, which copies the server's reply into the page's fields, and _refresh then derives the
 * visible page and both rows from those fields. A tap on a row only requests a change; the stored
 * state moves when a reply has been adopted, and one save runs at a time. Switching auto-reply on
 * passes two gates on the number of active items, then the consent dialog the first time or a
 * short confirmation sheet later. The adopted AI state is also handed to the inbox provider.
 */
#include "pages/v2/ai_settings_page.h"

#include "api/api_service.h"
#include "model/json_read.h"
#include "pages/v2/pushed_screen.h"
#include "platform/bottom_sheet.h"
#include "platform/dialogs.h"
#include "platform/future_utils.h"
#include "provider/app_providers.h"
#include "provider/inbox_provider.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "widgets/cc_background.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_check.h"
#include "widgets/cc_panel.h"
#include "widgets/cc_pill.h"
#include "widgets/cc_snack.h"
#include "widgets/cc_switch.h"
#include "widgets/icon_label.h"
#include "widgets/styled_label.h"
#include "widgets/tinted_notice.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Shown by _onAutoReplyToggle when the known count is exactly 0; counts of 1 and 2 get the next
// text instead.
const QString kGateEmpty = QStringLiteral("Please add Knowledge Base content before enabling Auto Reply.");
const QString kGateFew = QStringLiteral("At least 3 active Knowledge Base items are required before enabling Auto Reply.");
// The wording of kGateFew spells this number out, so the two have to change together.
constexpr int kMinimumActiveItems = 3;

// Keeps the alpha channel as #AARRGGBB, which a style sheet understands; a plain name() would drop
// it and turn a translucent colour solid.
QString rgba(const QColor& c) { return c.name(QColor::HexArgb); }

// The tick box of the consent line, drawn as the design system's check.
class ConsentBox : public QAbstractButton {
public:
    explicit ConsentBox(QWidget* parent) : QAbstractButton(parent)
    {
        // Being checkable lets QAbstractButton flip the state itself on a click and emit toggled,
        // which is what unlocks the dialog's enable button.
        setCheckable(true);
        setFixedSize(26, 26);
        setCursor(Qt::PointingHandCursor);
        // The box draws no text of its own, so a screen reader depends on this name.
        setAccessibleName(QStringLiteral("I have reviewed and populated my Knowledge Base"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset of 2 on each side leaves a 22 by 22 square for the check inside the 26 by 26
        // widget, so antialiased edges are not cut off.
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        CCCheck::paint(p, box, AppColors::green, isChecked() ? 1 : 0, isChecked());
    }
};

// The consent line's text: a tap toggles the box.
class ConsentText : public QAbstractButton {
public:
    // The text is a real child label in a layout, so it can wrap, while the button around it
    // supplies the click. The dialog connects that click to the box; this class knows nothing of
    // it.
    ConsentText(const QString& text, QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* label = new StyledLabel(text, AppType::body().withWeight(600).withColor(AppColors::ink), this);
        label->setWordWrap(true);
        // Without this the label would be the widget under the pointer, and the press would not go
        // straight to the button.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(label);
        setAccessibleName(text);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    // Wrapped text grows taller as the row gets narrower. These two overrides pass the question on
    // to the inner layout, so the dialog reserves enough height for every line.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return layout()->heightForWidth(w); }

protected:
    // QAbstractButton leaves paintEvent pure virtual, so an override must exist; it stays empty
    // because the child label paints the text.
    void paintEvent(QPaintEvent*) override {}
};

// The cue that a scrolled text goes on: its last lines fade into the surface while more of it lies
// below, and the fade goes once the end is in view.
class ScrollFade : public QWidget {
public:
    // The fade is a child of the scroll area and not of the scrolled body, so it stays at the
    // bottom edge while the text moves beneath it.
    ScrollFade(QScrollArea* area, const QColor& surface) : QWidget(area), m_area(area), m_surface(surface)
    {
        // Clicks and wheel turns over the last lines go through to the text instead of stopping at
        // the fade.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        area->installEventFilter(this);
        QScrollBar* bar = area->verticalScrollBar();
        connect(bar, &QScrollBar::valueChanged, this, &ScrollFade::follow);
        // The range changes when the text rewraps or the area is resized, even if the scroll
        // position does not move, so following the value alone would leave a stale fade.
        connect(bar, &QScrollBar::rangeChanged, this, &ScrollFade::follow);
        follow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_area && event->type() == QEvent::Resize) follow();
        // The filter only watches; returning false lets the area go on to handle its own resize.
        return false;
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient fade(0, 0, 0, height());
        // The gradient starts from the surface colour at zero opacity, so only the opacity changes
        // on the way down and no other hue shows through.
        fade.setColorAt(0, AppColors::withOpacity(m_surface, 0));
        fade.setColorAt(1, m_surface);
        p.fillRect(rect(), fade);
    }

private:
    void follow()
    {
        const QScrollBar* bar = m_area->verticalScrollBar();
        const QRect view = m_area->viewport()->geometry();
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. A viewport from y 0
        // with height 300 has bottom 299, so the fade starts at 264 and covers rows 264 to 299.
        setGeometry(view.left(), view.bottom() + 1 - kHeight, view.width(), kHeight);
        // Text that fits entirely gives a maximum of 0 with the value at 0, so the fade is hidden
        // then as well as at the end of a longer text.
        setVisible(bar->value() < bar->maximum());
        raise();
    }

    static constexpr int kHeight = 36;
    QScrollArea* m_area;
    QColor m_surface;
};

// The one-time consent before auto-reply is first switched on. Only its two buttons close it.
class ConsentDialog : public ModalDialog {
public:
    // The height the dialog takes when there is room, and its upper limit; kLeastHeight is the
    // floor applied when the host window is small.
    static constexpr int kNaturalHeight = 640;
    static constexpr int kLeastHeight = 320;

    // An empty activeCount means the number is not known, and the readiness notice is then left
    // out instead of reporting zero items. The dialog answers through finishWith, true only from
    // the enable button with the box ticked.
    ConsentDialog(QWidget* parent, std::optional<int> activeCount) : ModalDialog(parent, false)
    {
        setObjectName(QStringLiteral("autoReplyConsentDialog"));
        setWindowTitle(QStringLiteral("Enable AI Auto Reply"));
        setStyleSheet(QStringLiteral("#autoReplyConsentDialog { background: %1; }").arg(AppColors::paper.name()));
        setMinimumWidth(380);
        setMaximumWidth(460);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 20, 24, 16);
        layout->setSpacing(14);

        auto* title = new QHBoxLayout;
        title->setSpacing(8);
        title->addWidget(iconLabel(Icon::autoReply, 20, AppColors::green, this));
        title->addWidget(new StyledLabel(QStringLiteral("Enable AI Auto Reply"), AppType::displayMd(), this), 1);
        layout->addLayout(title);

        auto* scroll = new QScrollArea(this);
        scroll->setFocusPolicy(Qt::NoFocus);  // a click on the page leaves the keys in its field
        // The body takes the width of the viewport, which makes the labels wrap; with the
        // horizontal bar switched off, wider text could not be reached.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* body = new QWidget(scroll);
        body->setObjectName(QStringLiteral("consentBody"));
        body->setStyleSheet(QStringLiteral("#consentBody { background: transparent; }"));
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 14, 0);  // clear of the scroll bar
        column->setSpacing(10);
        // Captures the locals by reference, which holds only because it is called within this
        // constructor and never stored.
        const auto paragraph = [&](const QString& text, const TextStyle& style) {
            auto* label = new StyledLabel(text, style, body);
            label->setWordWrap(true);
            column->addWidget(label);
            return label;
        };
        const TextStyle bodyStyle = AppType::body().withColor(AppColors::inkSoft);
        paragraph(QStringLiteral("Auto Reply will automatically send replies to your customers when the AI is confident."),
                  bodyStyle);
        paragraph(QStringLiteral("Before enabling this feature:"), bodyStyle.withWeight(700).withColor(AppColors::ink));
        const QStringList bullets{
            QStringLiteral("Make sure your Knowledge Base is properly populated with your services, prices, policies, "
                           "FAQs, and business information."),
            QStringLiteral("Test your AI using the \"Test Your AI\" screen."),
            QStringLiteral("Review AI suggestions in Suggest Mode before switching to Auto Reply."),
            QStringLiteral("Auto Reply only sends responses that pass Morvik's safety and confidence checks. Other "
                           "conversations will still wait for human review."),
            QStringLiteral("You remain responsible for all messages sent from your WhatsApp account."),
        };
        for (const QString& line : bullets) paragraph(QStringLiteral("•  ") + line, bodyStyle);

        if (activeCount) {
            const AiSettingsPage::Readiness level = AiSettingsPage::_kbReadiness(*activeCount);
            column->addWidget(tintedNotice(QStringLiteral("readinessBadge"), Icon::knowledge, level.color,
                                        AiSettingsPage::readinessText(*activeCount), body));
        }
        column->addWidget(tintedNotice(QStringLiteral("consentWarning"), Icon::warning, AppColors::amber,
                                    QStringLiteral("A poorly populated Knowledge Base may result in inaccurate or "
                                                   "incomplete replies."),
                                    body));

        // Takes up the spare height when the text is shorter than the viewport, so the paragraphs
        // stay together at the top.
        column->addStretch(1);
        scroll->setWidget(body);
        layout->addWidget(scroll, 1);
        // The scroll area is the parent and deletes the fade with itself, so no pointer is kept.
        new ScrollFade(scroll, AppColors::paper);

        // The consent line stays in view under the text, whatever the window's height: the button
        // it unlocks must never wait on a tick box scrolled below the fold.
        auto* divider = new QWidget(this);
        divider->setFixedHeight(1);
        divider->setAttribute(Qt::WA_StyledBackground);
        divider->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::hairline.name()));
        layout->addWidget(divider);
        auto* consent = new QHBoxLayout;
        consent->setSpacing(10);
        m_box = new ConsentBox(this);
        m_box->setObjectName(QStringLiteral("consentBox"));
        consent->addWidget(m_box, 0, Qt::AlignTop);
        auto* text = new ConsentText(
            QStringLiteral("I have reviewed and populated my Knowledge Base and understand how Auto Reply works."), this);
        text->setObjectName(QStringLiteral("consentText"));
        consent->addWidget(text, 1);
        layout->addLayout(consent);

        auto* actions = new QHBoxLayout;
        actions->addStretch(1);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setObjectName(QStringLiteral("consentCancelButton"));
        // Neither button is auto-default, so pressing Enter elsewhere in the dialog is not turned
        // into an answer by Qt's default button handling.
        cancel->setAutoDefault(false);
        cancel->setFlat(true);
        cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; padding: 8px 14px; border: none; }")
                                  .arg(AppColors::inkSoft.name()));
        connect(cancel, &QPushButton::clicked, this, [this] { finishWith(false); });
        actions->addWidget(cancel);
        m_enable = new QPushButton(QStringLiteral("Enable Auto Reply"), this);
        m_enable->setObjectName(QStringLiteral("enableAutoReplyButton"));
        m_enable->setAutoDefault(false);
        // The disabled background is the same green at a quarter of its opacity, so it has to go
        // through rgba() to keep its alpha.
        m_enable->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: "
                                               "10px; padding: 8px 16px; font-weight: 700; }"
                                               "QPushButton:disabled { background: %2; color: %3; }")
                                    .arg(AppColors::green.name(), rgba(AppColors::withOpacity(AppColors::green, 0.25)),
                                         AppColors::paper.name()));
        // The box is read again at the click, so the answer true depends on the tick itself and
        // not just on the button's enabled state.
        connect(m_enable, &QPushButton::clicked, this, [this] {
            if (m_box->isChecked()) finishWith(true);
        });
        actions->addWidget(m_enable);
        layout->addLayout(actions);

        connect(m_box, &QAbstractButton::toggled, this, [this](bool) { m_enable->setEnabled(m_box->isChecked()); });
        // The text toggles the box instead of touching the button, so both ways of ticking run
        // through the toggled handler above and cannot disagree.
        connect(text, &QAbstractButton::clicked, this, [this] { m_box->toggle(); });
        // The box starts unticked and emits nothing until it changes, so the handler has not run
        // yet and the locked state must be set by hand.
        m_enable->setEnabled(false);
        // Within the window, whatever its height: the text scrolls, the consent line and the buttons
        // stay in view.
        int room = kNaturalHeight;
        // Leaves 48 pixels of the host window free: a host of 500 gives 452, while one of 1000
        // gives 952, which the next line caps at 640. Below a host height of 368 the floor of 320
        // applies, and without a parent the natural height stays.
        if (const QWidget* host = parent ? parent->window() : nullptr) room = std::max(kLeastHeight, host->height() - 48);
        resize(420, std::min(room, kNaturalHeight));
    }

private:
    ConsentBox* m_box;
    QPushButton* m_enable;
};

} // namespace

// ---------------------------------------------------------------------------------------------------

AiSwitchRow::AiSwitchRow(Icon icon, const QString& title, const QColor& color, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_title(title), m_color(color)
{
    // The switch begins off and without a callback, so it reports nothing until the first setState
    // supplies one.
    m_switch = new CCSwitch({false, color, {}, title}, this);
    setMinimumHeight(64);
}

// Hands the switch its complete options anew, so it shows state.on as given by the page. A tap
// does not alter m_state; it is only passed on as toggleRequested, and the page answers with
// another setState.
void AiSwitchRow::setState(const State& state)
{
    m_state = state;
    m_switch->setOptions({state.on, m_color,
                          [this](bool value) {
                              // Reads m_state at the time of the tap, not the state this callback
                              // was made with. A row needs both flags: active says whether the
                              // setting can be changed at all, accepts is false while a save is
                              // running.
                              if (m_state.active && m_state.accepts) emit toggleRequested(value);
                          },
                          m_title});
    m_switch->setEnabled(state.active && state.accepts);
    update();
}

QSize AiSwitchRow::sizeHint() const { return {320, 64}; }

QAbstractButton* AiSwitchRow::switchButton() const { return m_switch; }

void AiSwitchRow::resizeEvent(QResizeEvent*)
{
    // The row has no layout, so the switch is placed by hand at the right edge. paintEvent
    // measures the room for its text from the same switch width, so the two must stay in step.
    m_switch->move(width() - m_switch->width(), (height() - m_switch->height()) / 2);
}

void AiSwitchRow::paintEvent(QPaintEvent*)
{
    // Painted by hand so that the whole row, tag and switch included, dims as one.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity());
    // A square of 40, centred vertically: at the minimum row height of 64 it starts at y 12.
    const QRectF badge(0, (height() - 40) / 2.0, 40, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withOpacity(m_color, 0.14));
    p.drawRoundedRect(badge, 12, 12);
    Icons::paint(p, badge, m_icon, 19, m_color);

    // QRectF::right() is x plus width, with no off-by-one as in QRect, so the text starts at 40 +
    // 14 = 54. It ends 12 pixels before the switch.
    const qreal left = badge.right() + 14;
    const qreal right = width() - m_switch->width() - 12;
    const TextStyle titleStyle = AppType::titleMd();
    const QFont titleFont = titleStyle.font();
    const QFontMetricsF titleMetrics(titleFont);
    const TextStyle subStyle = AppType::caption().withColor(AppColors::muted);
    const QFontMetricsF subMetrics(subStyle.font());
    // Title, a gap of 3 and subtitle are centred as one block, so the pair stays in the middle
    // whatever the font heights are.
    const qreal block = titleMetrics.height() + 3 + subMetrics.height();
    const qreal top = (height() - block) / 2;

    p.setFont(titleFont);
    p.setPen(titleStyle.color);
    const QString title = titleMetrics.elidedText(m_title, Qt::ElideRight, right - left);
    const qreal titleWidth = titleMetrics.horizontalAdvance(title);
    // The extra pixel of width keeps rounding of the measured text from clipping the last glyph.
    p.drawText(QRectF(left, top, titleWidth + 1, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    if (!m_state.tag.isEmpty()) {
        const CCPill::Options pill{m_state.tag, AppColors::amber, std::nullopt, std::nullopt, true};
        const QSizeF size = CCPill::sizeFor(pill);
        // The tag follows the title as drawn, after eliding, and is centred on the title's line
        // instead of on the whole block.
        const QRectF rect(left + titleWidth + 8, top + (titleMetrics.height() - size.height()) / 2, size.width(),
                          size.height());
        CCPill::paint(p, rect, pill);
    }
    p.setFont(subStyle.font());
    p.setPen(subStyle.color);
    p.drawText(QRectF(left, top + titleMetrics.height() + 3, right - left, subMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter, subMetrics.elidedText(m_state.subtitle, Qt::ElideRight, right - left));
}

// ---------------------------------------------------------------------------------------------------

AiSettingsPage::AiSettingsPage(QWidget* parent) : AiSettingsPage(&AppProviders::current().inbox(), parent) {}

// The order of steps matters: _refresh picks pages by index, so the frame's own page must be 0,
// the content 1 and the failure view 2. The rows must exist before _refresh sets their state, and
// m_failure before a load can end and write its text. The inbox may be null, in which case _adopt
// skips it.
AiSettingsPage::AiSettingsPage(InboxProvider* inbox, QWidget* parent) : QWidget(parent), m_inbox(inbox)
{
    m_stack = pushedScreenFrame(this, QStringLiteral("AI Assistant"));
    auto* content = new QWidget;
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(16, 8, 16, 24);
    list->setSpacing(14);
    list->addWidget(_switchPanel());
    list->addWidget(_infoPanel());
    list->addStretch(1);
    m_stack->addWidget(screenScrollArea(content, this));
    // After a failed load: why, and a way to load again, once the snack bar has gone too.
    m_failure = new LoadFailureView(QString(), [this] { _retry(); }, this);
    m_failure->setObjectName(QStringLiteral("aiSettingsFailure"));
    m_stack->addWidget(m_failure);

    _refresh();
    _load();
}

// Can be reached from the failure view and from the snack bar's action. The guard makes the second
// of them do nothing once a load is running or has succeeded. _load only clears _loading, so it is
// set here first, and _refresh shows the loading page before the request starts.
void AiSettingsPage::_retry()
{
    if (_loading || !m_loadFailed) return;
    _loading = true;
    m_loadFailed = false;
    _refresh();
    _load();
}

QWidget* AiSettingsPage::_switchPanel()
{
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_aiRow = new AiSwitchRow(Icon::aiAssistant, QStringLiteral("AI Assistant"), AppColors::gold, inner);
    m_aiRow->setObjectName(QStringLiteral("aiAssistantRow"));
    // Only the touched field goes into the body, so the save does not send a possibly outdated
    // value of the other switch.
    connect(m_aiRow, &AiSwitchRow::toggleRequested, this, [this](bool value) {
        OrderedJson body = OrderedJson::object();
        body.insert(QStringLiteral("aiEnabled"), value);
        _saveSwitch(body);
    });
    column->addWidget(m_aiRow);
    auto* divider = new QWidget(inner);
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::hairline.name()));
    column->addWidget(divider);
    m_autoRow = new AiSwitchRow(Icon::autoReply, QStringLiteral("Auto-reply"), AppColors::green, inner);
    m_autoRow->setObjectName(QStringLiteral("autoReplyRow"));
    // Unlike the row above, this one does not save directly, because switching on has to pass the
    // gates and a question first.
    connect(m_autoRow, &AiSwitchRow::toggleRequested, this, [this](bool value) { _onAutoReplyToggle(value); });
    column->addWidget(m_autoRow);
    return new CCPanel(inner);
}

QWidget* AiSettingsPage::_infoPanel()
{
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new StyledLabel(QStringLiteral("When AI Assistant is off").toUpper(), AppType::overline(), inner));
    auto* text = new StyledLabel(QStringLiteral("New customer messages won't get AI drafts. Your Knowledge Base, Test "
                                                "Your AI, and any existing suggestions keep working — turn it back "
                                                "on and drafting resumes instantly."),
                                 AppType::body().withColor(AppColors::inkSoft), inner);
    text->setWordWrap(true);
    column->addWidget(text);
    return new CCPanel(inner);
}

// The single place where fields become visible state; it is run again after each change to
// _loading, _saving, m_loadFailed or _ai.
void AiSettingsPage::_refresh()
{
    // Loading wins over an earlier failure: 0 is the loading page, 2 the failure view, 1 the
    // switches.
    m_stack->setCurrentIndex(_loading ? 0 : m_loadFailed ? 2 : 1);
    const bool accepts = !_saving;
    const InstanceAiState& ai = _ai;
    // After a failed load nothing is known: both rows stay inactive and neither claims that
    // auto-reply is unavailable.
    m_aiRow->setState({ai.enabled, !m_loadFailed, accepts,
                       QStringLiteral("Drafts replies from your Knowledge Base for you to review."), QString()});
    AiSwitchRow::State autoState;
    // A running save locks both rows, whichever of them started it.
    autoState.accepts = accepts;
    if (m_loadFailed) {
        autoState.active = false;
        autoState.subtitle = QStringLiteral("Threads you set to Auto send automatically when the AI is confident.");
    } else {
        autoState.active = ai.autoReplyAvailable && ai.enabled;
        // Shown as on only when it can take effect. With autoReplyEnabled true but the assistant
        // off, the row reads off and inactive; once the assistant is on again it reads on, with no
        // separate save.
        autoState.on = ai.autoReplyEnabled && ai.autoReplyAvailable && ai.enabled;
        // Unavailability is tested first, so with the assistant off as well the row says it is
        // paused instead of asking for a switch that would not help.
        if (!ai.autoReplyAvailable) {
            autoState.subtitle = QStringLiteral("Temporarily unavailable — managed by Morvik.");
            autoState.tag = QStringLiteral("PAUSED");
        } else if (!ai.enabled) {
            autoState.subtitle = QStringLiteral("Turn on AI Assistant first.");
        } else {
            autoState.subtitle = QStringLiteral("Threads you set to Auto send automatically when the AI is confident.");
        }
    }
    m_autoRow->setState(autoState);
}

// Does not set _loading itself; the caller's state decides what is shown meanwhile. On failure the
// same reason appears in the failure view and in the snack bar, and the view gets its text before
// _refresh brings it forward.
void AiSettingsPage::_load()
{
    cc::whenDone(APIService::getCompanyProfile(), this, [this](QFuture<ReplyMap> done) {
        const ReplyMap reply = Reply::of(done);
        m_loadFailed = !Reply::loaded(reply);
        if (!m_loadFailed) _adopt(reply);
        _loading = false;
        const QString why = Reply::messageOnly(reply, QStringLiteral("Could not load AI settings"));
        if (m_loadFailed) m_failure->setText(why);
        _refresh();
        if (m_loadFailed) _snack(why, true);
    });
}

// Takes over the reply of a load or a save. Each of the three parts is optional, and a missing one
// leaves the earlier values as they are, so a save may answer with the AI state alone.
void AiSettingsPage::_adopt(const ReplyMap& reply)
{
    if (const auto ai = JsonRead::object(reply, u"ai")) {
        _ai = InstanceAiState::fromJson(*ai);
        if (m_inbox) m_inbox->setInstanceAiLocally(_ai);
    }
    if (const auto profile = JsonRead::object(reply, u"profile")) {
        // A profile that is present replaces the old timestamp even when it carries none. An
        // absent or unreadable date therefore counts as no consent, and the full dialog is asked
        // again.
        _autoReplyAcknowledgedAt.reset();
        const QJsonValue at = profile->value(u"autoReplyAcknowledgedAt");
        if (!JsonRead::isAbsent(at)) {
            // The form with milliseconds is tried first and the plain ISO form second; only a
            // valid result is stored.
            QDateTime parsed = QDateTime::fromString(JsonRead::textForm(at), Qt::ISODateWithMs);
            if (!parsed.isValid()) parsed = QDateTime::fromString(JsonRead::textForm(at), Qt::ISODate);
            if (parsed.isValid()) _autoReplyAcknowledgedAt = parsed;
        }
    }
    if (const auto kb = JsonRead::object(reply, u"kb")) {
        const QJsonValue count = kb->value(u"activeCount");
        // Anything but a number leaves the count as it was, so an unknown count stays distinct
        // from 0, which would block auto-reply.
        if (count.isDouble()) _activeCount = JsonRead::truncatedInteger(count);
    }
}

// Sends one change and drops any request that arrives while it is under way. _saving is set before
// _refresh so that the rows lock at once.
void AiSettingsPage::_saveSwitch(const OrderedJson& body)
{
    if (_saving) return;
    _saving = true;
    _refresh();
    cc::whenDone(APIService::saveCompanyProfile(body), this, [this](QFuture<ReplyMap> done) {
        const ReplyMap reply = Reply::of(done);
        _saving = false;
        // A successful reply without the ai object is treated as a failure too, since it would
        // bring no new state to show.
        if (Reply::ok(reply) && JsonRead::object(reply, u"ai")) {
            _adopt(reply);
        } else {
            _snack(Reply::messageOnly(reply, QStringLiteral("Could not save the setting")));
        }
        // Runs on both outcomes. After a failure _ai is unchanged, so this unlocks the rows and
        // puts the switch back to the last known setting.
        _refresh();
    });
}

// Switching off is saved at once, with no question. Switching on can stop at three points: no
// items, too few items, or a declined question.
void AiSettingsPage::_onAutoReplyToggle(bool value)
{
    if (!value) {
        OrderedJson body = OrderedJson::object();
        body.insert(QStringLiteral("autoReplyEnabled"), false);
        _saveSwitch(body);
        return;
    }
    // Both gates apply only to a known count: 0 stops here, 1 or 2 stop at the next test, and 3 or
    // an unknown count goes on to the question.
    if (_activeCount && *_activeCount == 0) {
        _snack(kGateEmpty);
        return;
    }
    if (_activeCount && *_activeCount < kMinimumActiveItems) {
        _snack(kGateFew);
        return;
    }
    // Fixed before the question and captured by the callback, so the acknowledgement is sent
    // exactly when the full consent dialog was the one shown.
    const bool firstTime = !_autoReplyAcknowledgedAt.has_value();
    QFuture<bool> asked = firstTime ? _showConsentDialog() : _confirmAutoReply();
    cc::whenDone(asked, this, [this, firstTime](QFuture<bool> confirmed) {
        // A future that ended without a result has nothing to read, so the count is tested before
        // result() and such an end is taken as a no.
        if (confirmed.resultCount() == 0 || !confirmed.result()) return;
        OrderedJson body = OrderedJson::object();
        body.insert(QStringLiteral("autoReplyEnabled"), true);
        if (firstTime) body.insert(QStringLiteral("acknowledgeAutoReply"), true);
        _saveSwitch(body);
    });
}

// Turns the dialog's QVariant answer into a plain bool. A dialog that ends without a result, or
// with a value that does not convert to true, resolves to false. The callback holds its own copy
// of the Deferred, as the local one is gone by then.
QFuture<bool> AiSettingsPage::_showConsentDialog()
{
    auto* dialog = new ConsentDialog(this, _activeCount);
    cc::Deferred<bool> answer;
    cc::whenDone(dialog->present(), this, [answer](QFuture<QVariant> done) {
        answer.resolve(done.resultCount() > 0 && done.result().toBool());
    });
    return answer.future();
}

QFuture<bool> AiSettingsPage::_confirmAutoReply()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("autoReplyConfirmSheet"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(22, 22, 22, 16);
    column->setSpacing(12);
    column->addWidget(new StyledLabel(QStringLiteral("Turn on Auto-reply?"), AppType::displayMd(), content));
    auto* text = new StyledLabel(QStringLiteral("Conversations you set to Auto will start sending replies automatically "
                                                "when the AI is confident. Everything else still waits for you, and "
                                                "your handoff rules switch threads to a human."),
                                 AppType::body().withColor(AppColors::inkSoft), content);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* turnOn = new CCPrimaryButton({QStringLiteral("Turn on"),
                                        [content] {
                                            // The content is built before its sheet exists, so the
                                            // sheet is looked up at the tap and tested for null
                                            // instead of being captured.
                                            if (BottomSheet* sheet = BottomSheet::of(content)) sheet->finish(true);
                                        },
                                        false, std::nullopt, true, 52},
                                       content);
    turnOn->setObjectName(QStringLiteral("turnOnButton"));
    column->addWidget(turnOn);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), content);
    cancel->setObjectName(QStringLiteral("sheetCancelButton"));
    cancel->setFlat(true);
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; padding: 8px; border: none; }").arg(AppColors::inkSoft.name()));
    connect(cancel, &QPushButton::clicked, content, [content] {
        if (BottomSheet* sheet = BottomSheet::of(content)) sheet->finish(false);
    });
    column->addWidget(cancel, 0, Qt::AlignHCenter);

    SheetOptions options;
    options.surface = SurfaceStyle{AppColors::paper, AppColors::hairline, 22, true};
    auto* sheet = new BottomSheet(this, content, options);
    cc::Deferred<bool> answer;
    cc::whenDone(sheet->present(), this, [answer](QFuture<std::optional<QVariant>> done) {
        // Three conditions lead to yes: the future has a result, the optional in it holds a value,
        // and that value is true. A sheet that ends without a value therefore leaves auto-reply
        // off.
        answer.resolve(done.resultCount() > 0 && done.result() && done.result()->toBool());
    });
    return answer.future();
}

// Each message uses the error tone, the gates included. The Retry action is asked for only by a
// failed load; a failed save is repeated by tapping the switch.
void AiSettingsPage::_snack(const QString& text, bool withRetry)
{
    SnackOptions options;
    if (withRetry) {
        // The action may be tapped after the page is gone. QPointer turns null when the page is
        // deleted, so the tap then does nothing.
        options.action = SnackBarAction{QStringLiteral("Retry"), [page = QPointer<AiSettingsPage>(this)] {
                                            if (page) page->_retry();
                                        }};
    }
    ccSnack(this, text, SnackTone::Error, options);
}

void AiSettingsPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    CommandCenterBackground::paint(p, QRectF(rect()));
}

// The lower bounds are inclusive: 9 is Basic, 10 and 19 are Good, 20 is Excellent. The gates stop
// known counts below 3 before the dialog shows a level.
AiSettingsPage::Readiness AiSettingsPage::_kbReadiness(int activeCount)
{
    if (activeCount < 10) return {QStringLiteral("Basic"), AppColors::amber};
    if (activeCount < 20) return {QStringLiteral("Good"), AppColors::gold};
    return {QStringLiteral("Excellent"), AppColors::green};
}

QString AiSettingsPage::readinessText(int activeCount)
{
    // A count of 12 gives "Knowledge Base: 12 items · Good"; text and badge colour both come from
    // _kbReadiness, so they cannot differ.
    return QStringLiteral("Knowledge Base: %1 items · %2").arg(activeCount).arg(_kbReadiness(activeCount).level);
}
