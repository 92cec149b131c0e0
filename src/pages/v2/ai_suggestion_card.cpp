/*
 * Draws a card around one drafted reply and lets the user send, edit, regenerate, dismiss or hand
 * it off through callbacks supplied by the host. The draft on screen is `m_rendered`; its safety
 * verdict picks the accent colour and the set of buttons. New drafts enter through
 * `setSuggestion`, which either shows them at once or parks them in `m_newer` while the user is
 * editing. `rebuild` then brings every part in line with that state, and the knowledge, reasons
 * and action sections compare a list of what they show with the last one to skip needless work.
 * Button presses pass through `runAction`, where `m_busy` admits one running callback at a time
 * and marks the button that spins.
 */
#include "pages/v2/ai_suggestion_card.h"

#include "pages/v2/busy_spinner.h"
#include "platform/future_utils.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "theme/icons.h"
#include "widgets/cc_common.h"
#include "widgets/cc_paint.h"
#include "widgets/cc_text_field.h"
#include "widgets/icon_label.h"
#include "widgets/text_block.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>

namespace {

// Keys of the actions. `m_busy` holds one of them while that action's callback runs and is empty
// when the card is idle, so a button spins exactly when its own key matches.
const QString kSend = QStringLiteral("send");
const QString kHandoff = QStringLiteral("handoff");
const QString kRegenerate = QStringLiteral("regenerate");
const QString kDismiss = QStringLiteral("dismiss");

// Used twice: the column's margins add it so the content stays inside the panel, and `paintEvent`
// shrinks the panel by it. Changing only one of the two would shift the content against its frame.
constexpr int kShadow = 8;  // room around the panel for its soft shadow

QString px(const QColor& c)
{
    // Qt style sheets read the #AARRGGBB form, so translucent colours such as the chip's 12 % fill
    // keep their alpha. The shorter #RRGGBB form would turn them opaque.
    return c.name(QColor::HexArgb);
}

// A label that shows external text: never interpreted as markup.
QLabel* plainLabel(const QString& text, const TextStyle& style, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(style.font());
    // The transparent background lets the painted panel, with its gradient, show through behind
    // the text.
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(px(style.color)));
    return l;
}

// The small header chip: mono 9 px in the accent, on the accent at 12 % with a 22 % border.
void styleChip(QLabel* chip, const QColor& accent)
{
    chip->setFont(AppType::mono().withSize(9).font());
    chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 6px;"
                                       " padding: 1px 6px;")
                            .arg(px(accent), px(AppColors::withOpacity(accent, 0.12)),
                                 px(AppColors::withOpacity(accent, 0.22))));
}

// A clickable row or chip, painted by its children; announced as a button with its text.
class TapArea : public QAbstractButton {
public:
    explicit TapArea(QWidget* parent) : QAbstractButton(parent) { setCursor(Qt::PointingHandCursor); }
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }

protected:
    // QAbstractButton leaves `paintEvent` pure virtual, so an override must exist. It stays empty
    // because the child labels do the drawing; the button's own text serves accessibility and is
    // copied into a label.
    void paintEvent(QPaintEvent*) override {}
};

} // namespace

// One control of the action row, painted by itself.
class AiSuggestionCard::ActionButton : public QAbstractButton {
public:
    ActionButton(ActionKind kind, const QString& label, Icon icon, const QColor& color, QWidget* parent)
        : QAbstractButton(parent), m_kind(kind), m_icon(icon), m_color(color)
    {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // The filled button takes whatever width the row has left, while the others keep the width
        // of their size hint.
        if (kind == ActionKind::Filled) setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        else setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        const int spinnerSize = kind == ActionKind::Icon ? 14 : 16;
        m_spinner = new BusySpinner(spinnerSize, spinnerColor(), this);
        m_spinner->hide();
    }

    ActionKind kind() const { return m_kind; }

    // Turning the mark on shows the spinner and makes `paintEvent` leave out icon and label. The
    // spinner is in no layout, so it is centred by hand here and again on each resize.
    void setRunning(bool running)
    {
        m_running = running;
        m_spinner->setVisible(running);
        placeSpinner();
        update();
    }
    bool isRunning() const { return m_running; }

    QSize sizeHint() const override
    {
        if (m_kind == ActionKind::Icon) return {38, 40};
        const QFontMetrics fm(labelFont());
        // Icon of 15 px, gap of 6 px, then the label; 14 px of padding goes on both sides. A label
        // 40 px wide gives 61 px of content and a hint of 89 px. `paintEvent` uses the same 15 and
        // 6, so the numbers must change together.
        const int content = 15 + 6 + fm.horizontalAdvance(text());
        return {content + 2 * 14, 40};
    }
    QSize minimumSizeHint() const override
    {
        // A filled button may shrink to 43 px, the icon plus its padding, so a narrow row squeezes
        // it first. The other kinds never go below their full hint.
        return m_kind == ActionKind::Filled ? QSize(15 + 2 * 14, 40) : sizeHint();
    }

    // What the button draws, by its state (tests read it).
    QColor contentColor() const
    {
        switch (m_kind) {
        case ActionKind::Icon: return AppColors::muted;
        case ActionKind::Outlined: return m_color;
        case ActionKind::Filled:
            // While its action runs, a filled button is disabled too, because the card is no
            // longer idle. Checking `m_running` keeps it in its full colours then; the faint look
            // is for buttons that can't be used, such as Send without a callback.
            if (!isEnabled() && !m_running) return AppColors::faint;
            return m_color == AppColors::gold ? AppColors::onGold : QColor(Qt::white);
        }
        return {};
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QAbstractButton::resizeEvent(e);
        placeSpinner();
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards puts the 1 px border on pixel centres, which keeps it sharp and
        // inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_kind == ActionKind::Filled) {
            if (!isEnabled() && !m_running) {
                p.setPen(QPen(AppColors::hairline, 1));
                p.setBrush(AppColors::panel);
            } else if (m_color == AppColors::gold) {
                QLinearGradient g(r.topLeft(), r.bottomRight());
                g.setColorAt(0, AppColors::goldLight);
                g.setColorAt(1, AppColors::gold);
                p.setPen(Qt::NoPen);
                p.setBrush(g);
            } else {
                p.setPen(Qt::NoPen);
                p.setBrush(AppColors::withOpacity(m_color, 0.85));
            }
            p.drawRoundedRect(r, 13, 13);
        } else if (m_kind == ActionKind::Outlined) {
            p.setPen(QPen(AppColors::withOpacity(m_color, 0.45), 1));
            p.setBrush(AppColors::withOpacity(m_color, 0.10));
            p.drawRoundedRect(r, 13, 13);
        }
        if (hasFocus()) {
            p.setPen(QPen(AppColors::withOpacity(AppColors::gold, 0.6), 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 12, 12);
        }
        if (m_running) return;  // the spinner stands in for icon and label

        const QColor content = contentColor();
        if (m_kind == ActionKind::Icon) {
            Icons::paint(p, QRectF(rect()), m_icon, 17, content);
            return;
        }
        const QFont f = labelFont();
        const qreal textWidth = QFontMetricsF(f).horizontalAdvance(text());
        const qreal total = 15 + 6 + textWidth;
        // Centres icon and label as one block. In a button 160 px wide with a 40 px label the
        // block is 61 px, so the icon starts at 49.5 and the text 21 px later at 70.5.
        const qreal x = (width() - total) / 2;
        Icons::paint(p, QRectF(x, 0, 15, height()), m_icon, 15, content);
        p.setFont(f);
        p.setPen(content);
        // The extra pixel of width keeps rounding of the measured text from clipping the last
        // glyph.
        p.drawText(QRectF(x + 21, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    static QFont labelFont() { return AppType::titleMd().withSize(13).font(); }

    // Unlike `contentColor`, this ignores the enabled state: the spinner is visible only while the
    // button runs, and a running button keeps its full colours. The constructor calls it, so it
    // may rely only on members set in the initializer list.
    QColor spinnerColor() const
    {
        if (m_kind == ActionKind::Icon) return AppColors::muted;
        if (m_kind == ActionKind::Outlined) return m_color;
        return m_color == AppColors::gold ? AppColors::onGold : QColor(Qt::white);
    }

    void placeSpinner()
    {
        m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    }

    ActionKind m_kind;
    Icon m_icon;
    QColor m_color;
    bool m_running = false;
    BusySpinner* m_spinner;
};

AiSuggestionCard::AiSuggestionCard(const PendingSuggestion& suggestion, bool readOnly, Callbacks callbacks,
                                   QWidget* parent)
    : QWidget(parent),
      m_rendered(suggestion),
      m_readOnly(readOnly),
      m_callbacks(std::move(callbacks)),
      m_groundedOpen(readOnly)
{
    // The card draws its own background in `paintEvent`, so a style sheet background must not be
    // painted under it.
    setAttribute(Qt::WA_StyledBackground, false);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(kShadow + 14, kShadow + 12, kShadow + 14, kShadow + 12);
    m_column->setSpacing(10);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    m_aiIcon = iconLabel(Icon::aiDraft, 14, AppColors::gold, this);
    m_aiTitle = plainLabel(QStringLiteral("AI DRAFT"), AppType::overline(), this);
    auto* chip = new TapArea(this);
    chip->setObjectName(QStringLiteral("newerChip"));
    chip->setText(QStringLiteral("Newer draft available"));
    chip->setAccessibleName(chip->text());
    auto* chipLayout = new QHBoxLayout(chip);
    chipLayout->setContentsMargins(0, 0, 0, 0);
    auto* chipText = plainLabel(chip->text(), AppType::mono().withSize(9), chip);
    styleChip(chipText, AppColors::gold);
    chipLayout->addWidget(chipText);
    // Pressing the chip ends the editing and drops the typed text, since the waiting draft is
    // adopted through `cancelEditing`.
    connect(chip, &QAbstractButton::clicked, this, [this] { showNewerIfWaiting(); });
    m_newerChip = chip;
    m_languageChip = plainLabel(QString(), AppType::mono().withSize(9), this);
    m_languageChip->setObjectName(QStringLiteral("languageChip"));
    m_matchChip = plainLabel(QString(), AppType::mono().withSize(9), this);
    m_matchChip->setObjectName(QStringLiteral("matchChip"));
    header->addWidget(m_aiIcon);
    header->addWidget(m_aiTitle);
    header->addSpacing(2);
    header->addWidget(m_newerChip);
    header->addStretch(1);
    header->addWidget(m_languageChip);
    header->addWidget(m_matchChip);
    m_column->addLayout(header);

    // The text, or the edit field in its box.
    auto* text = new TextBlock(AppType::body().withColor(AppColors::ink).withHeight(1.35), this);
    text->setObjectName(QStringLiteral("draftText"));
    m_text = text;
    m_column->addWidget(m_text);
    m_editBox = new QWidget(this);
    m_editBox->setObjectName(QStringLiteral("editBox"));
    m_editBox->setAttribute(Qt::WA_StyledBackground, true);
    m_editBox->setStyleSheet(QStringLiteral("#editBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                 .arg(px(AppColors::panel), px(AppColors::hairline)));
    auto* boxLayout = new QVBoxLayout(m_editBox);
    boxLayout->setContentsMargins(10, 6, 10, 6);
    // Two to eight lines, scrolling beyond; the edit box is its one frame. Empty, it keeps the
    // draft's direction.
    auto* edit = new CCTextEdit(2, 8, m_editBox);
    edit->setBare();
    // Read through the card each time it is asked for, so the direction follows the current draft
    // and not the one the card was built with.
    edit->setEmptyDirection([this] { return ccDirOf(m_rendered.text); });
    m_edit = edit;
    m_edit->setObjectName(QStringLiteral("editField"));
    m_edit->setFont(AppType::body().font());
    m_edit->setCursorWidth(2);
    boxLayout->addWidget(m_edit);
    m_editBox->hide();
    m_column->addWidget(m_editBox);

    m_grounded = new QWidget(this);
    m_grounded->setObjectName(QStringLiteral("grounded"));
    // A layout constructed with a widget installs itself on that widget, so the pointer need not
    // be kept; the rebuild methods fetch it again through `layout()` and cast it to this type.
    new QVBoxLayout(m_grounded);
    m_grounded->layout()->setContentsMargins(0, 0, 0, 0);
    m_grounded->layout()->setSpacing(4);
    m_column->addWidget(m_grounded);

    m_reasons = new QWidget(this);
    m_reasons->setObjectName(QStringLiteral("reasons"));
    new QVBoxLayout(m_reasons);
    m_reasons->layout()->setContentsMargins(0, 0, 0, 0);
    m_reasons->layout()->setSpacing(4);
    m_column->addWidget(m_reasons);

    m_actions = new QWidget(this);
    m_actions->setObjectName(QStringLiteral("actions"));
    new QHBoxLayout(m_actions);
    m_actions->layout()->setContentsMargins(0, 2, 0, 0);
    m_actions->layout()->setSpacing(0);
    m_column->addWidget(m_actions);
    // A read-only card has no action row at all. `rebuildActions` returns early for it, so the row
    // also stays empty.
    m_actions->setVisible(!m_readOnly);

    // Must come last: it touches the labels, the edit box and all three sections created above.
    rebuild();
}

AiSuggestionCard::~AiSuggestionCard() = default;

QColor AiSuggestionCard::accentFor(const QString& verdict)
{
    // "handoff" gives rose and "weak" gives amber; "strong" and any other value fall through to
    // gold.
    if (verdict == QLatin1String("handoff")) return AppColors::rose;
    if (verdict == QLatin1String("weak")) return AppColors::amber;
    return AppColors::gold;
}

QColor AiSuggestionCard::accent() const
{
    return accentFor(m_rendered.effectiveSafety().verdict);
}

bool AiSuggestionCard::isArabic(const QString& language)
{
    // A prefix test without regard to case, so "ar", "AR" and "ar-EG" all count as Arabic.
    return language.toLower().startsWith(QLatin1String("ar"));
}

// Turns reason codes into sentences in the draft's language, keeping their order. The code
// "handoff_rule:refund" becomes "Matches your handoff rule: refund", with the part after the colon
// taken over untranslated. Codes not listed here yield no line, so a list made up only of such
// codes comes back empty and the reasons section hides.
QStringList AiSuggestionCard::reasonLines(const QStringList& reasons, bool arabic)
{
    static const QString rulePrefix = QStringLiteral("handoff_rule:");
    QStringList out;
    for (const QString& code : reasons) {
        if (code.startsWith(rulePrefix)) {
            const QString rule = code.mid(rulePrefix.size());
            out << (arabic ? QStringLiteral("تطابق قاعدة التحويل: ") : QStringLiteral("Matches your handoff rule: ")) +
                       rule;
        } else if (code == QLatin1String("low_retrieval_score")) {
            out << (arabic ? QStringLiteral("تطابق ضعيف مع معرفتك — راجِع بعناية")
                           : QStringLiteral("Low match with your knowledge — review carefully"));
        } else if (code == QLatin1String("ungrounded")) {
            out << (arabic ? QStringLiteral("الذكاء الاصطناعي لم يكن متأكداً أن معرفتك تجيب على هذا")
                           : QStringLiteral("The AI wasn't sure your knowledge answered this"));
        } else if (code == QLatin1String("unverified_number")) {
            out << (arabic ? QStringLiteral("يحتوي على رقم غير موجود في معرفتك")
                           : QStringLiteral("Contains a number not found in your knowledge"));
        }
    }
    return out;
}

void AiSuggestionCard::setSuggestion(const PendingSuggestion& suggestion)
{
    // The request id alone decides whether a draft is new. Passing the same id again changes
    // nothing, even if other fields differ, which lets the host repeat the call freely.
    if (suggestion.aiRequestId == m_rendered.aiRequestId) return;
    if (m_editing) {
        // The draft under the user's hands is not replaced. Only the latest newcomer waits: if
        // drafts 2 and 3 arrive while draft 1 is being edited, 3 overwrites 2 and is the one the
        // chip offers.
        m_newer = suggestion;
    } else {
        m_rendered = suggestion;
        m_newer.reset();
    }
    rebuild();
}

void AiSuggestionCard::setCallbacks(Callbacks callbacks)
{
    m_callbacks = std::move(callbacks);
    // Whether a send or handoff callback is present decides if the filled button is enabled, so
    // the row may need redrawing. When that presence is unchanged, the call finds nothing to
    // rebuild.
    rebuildActions();
}

void AiSuggestionCard::rebuild()
{
    // Updated in place: with a live thread the drafts come one after another, and a draft like the
    // last one (same verdict, knowledge and reasons) only changes texts. Style sheets are set again
    // only when the accent changes, and each part is rebuilt only when what it shows changed.
    const QColor a = accent();
    if (a != m_styledAccent) {
        m_styledAccent = a;
        m_aiIcon->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(px(a)));
        m_aiTitle->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(px(a)));
        styleChip(m_languageChip, a);
        styleChip(m_matchChip, a);
    }
    // Both conditions matter: outside editing a newer draft is shown directly, so there is nothing
    // to offer.
    m_newerChip->setVisible(m_editing && m_newer.has_value());
    m_languageChip->setText(m_rendered.language.toUpper());
    m_matchChip->setVisible(m_rendered.topScore.has_value());
    // Two decimals, so a score of 0.8734 reads "MATCH 0.87". A draft without a score hides the
    // chip.
    if (m_rendered.topScore) m_matchChip->setText(QStringLiteral("MATCH ") + QString::number(*m_rendered.topScore, 'f', 2));

    auto* text = static_cast<TextBlock*>(m_text);
    text->setText(m_rendered.text);
    // Direction comes from the draft's own text, unlike the reason lines, which follow its
    // language field.
    text->setDirection(ccDirOf(m_rendered.text));
    m_text->setVisible(!m_editing);
    // Text and edit box are alternatives: `m_editing` shows exactly one of them.
    m_editBox->setVisible(m_editing);

    rebuildGrounded();
    rebuildReasons();
    rebuildActions();
    update();
}

namespace {
void clearLayout(QLayout* layout)
{
    // Empties a layout and removes its widgets. Nested layouts are emptied first and then deleted
    // themselves, as a QLayout is also a QLayoutItem.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // A widget removed from a layout stays a visible child of its parent until the
            // deferred deletion runs. Hiding it keeps old rows from showing over the new ones in
            // the meantime.
            w->hide();
            w->deleteLater();  // a row's own click may be what is running
        }
        if (QLayout* inner = item->layout()) clearLayout(inner);
        delete item;
    }
}
} // namespace

// Fills the section that names the knowledge behind the draft: a toggle line with the count and,
// when open, one row per item with title and score. It runs from `rebuild` and from the toggle's
// own click. A draft with no items hides the section.
void AiSuggestionCard::rebuildGrounded()
{
    const auto& items = m_rendered.knowledgeItemsUsed;
    // What the section shows, as a list of strings. The accent belongs to it because its colour is
    // fixed into the rows when they are made, and the open state because it decides whether rows
    // exist.
    QStringList shown{QString::number(accent().rgba()), m_groundedOpen ? QStringLiteral("open") : QString()};
    for (const KnowledgeRef& item : items)
        shown << item.title + u'\x1f' + (item.score ? QString::number(*item.score, 'f', 2) : QString());
    if (m_groundedBuilt && shown == m_groundedShown) return;
    m_groundedBuilt = true;
    m_groundedShown = shown;
    auto* column = static_cast<QVBoxLayout*>(m_grounded->layout());
    clearLayout(column);
    m_grounded->setVisible(!items.isEmpty());
    if (items.isEmpty()) return;
    const QColor a = accent();

    auto* toggle = new TapArea(m_grounded);
    toggle->setObjectName(QStringLiteral("groundedToggle"));
    const qsizetype n = items.size();
    toggle->setText(QStringLiteral("Grounded in ") + QString::number(n) + QStringLiteral(" knowledge ") +
                    (n == 1 ? QStringLiteral("item") : QStringLiteral("items")));
    toggle->setAccessibleName(toggle->text());
    if (m_readOnly) toggle->setCursor(Qt::ArrowCursor);
    auto* row = new QHBoxLayout(toggle);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(iconLabel(m_groundedOpen ? Icon::chevronDown : Icon::chevronRight, 14, a, toggle));
    row->addWidget(plainLabel(toggle->text(), AppType::caption().withWeight(600).withColor(a), toggle));
    row->addStretch(1);
    connect(toggle, &QAbstractButton::clicked, this, [this] {
        // A read-only card starts with the list open, and this keeps it open.
        if (m_readOnly) return;
        m_groundedOpen = !m_groundedOpen;
        // Only this section depends on the open state. The toggle being clicked is replaced during
        // its own click, which works because `clearLayout` defers the deletion.
        rebuildGrounded();
    });
    column->addWidget(toggle);
    if (!m_groundedOpen) return;

    for (const KnowledgeRef& item : items) {
        auto* line = new QWidget(m_grounded);
        line->setObjectName(QStringLiteral("groundedItem"));
        auto* l = new QHBoxLayout(line);
        // The indent equals the toggle's 14 px chevron plus its 4 px spacing, so titles line up
        // under the toggle's text.
        l->setContentsMargins(18, 0, 0, 0);
        l->setSpacing(8);
        auto* title = new TextBlock(AppType::caption().withColor(AppColors::ink), line);
        title->setObjectName(QStringLiteral("groundedTitle"));
        title->setMaxLines(1);
        title->setText(item.title);
        title->setDirection(ccDirOf(item.title));
        l->addWidget(title, 1);
        if (item.score) {
            auto* score = plainLabel(QString::number(*item.score, 'f', 2), AppType::mono().withSize(10).withColor(a), line);
            score->setObjectName(QStringLiteral("groundedScore"));
            l->addWidget(score);
        }
        column->addWidget(line);
    }
}

// Shows the verdict's reasons as warning lines in the accent and hides the section when there are
// none. The list compared for changes holds accent, language and lines, since all three are fixed
// into the rows when they are created.
void AiSuggestionCard::rebuildReasons()
{
    const bool arabic = isArabic(m_rendered.language);
    const QStringList lines = reasonLines(m_rendered.effectiveSafety().reasons, arabic);
    const QStringList shown = QStringList{QString::number(accent().rgba()), arabic ? QStringLiteral("ar") : QString()} + lines;
    if (m_reasonsBuilt && shown == m_reasonsShown) return;
    m_reasonsBuilt = true;
    m_reasonsShown = shown;
    auto* column = static_cast<QVBoxLayout*>(m_reasons->layout());
    clearLayout(column);
    m_reasons->setVisible(!lines.isEmpty());
    // Set explicitly: the lines follow the draft's language, not the text's first letter.
    m_reasons->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
    const QColor a = accent();
    for (const QString& text : lines) {
        auto* line = new QWidget(m_reasons);
        line->setObjectName(QStringLiteral("reasonLine"));
        line->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        auto* l = new QHBoxLayout(line);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(6);
        auto* icon = iconLabel(Icon::warning, 13, a, line);
        icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        l->addWidget(icon, 0, Qt::AlignTop);
        auto* label = new TextBlock(AppType::caption().withColor(a), line);
        label->setObjectName(QStringLiteral("reasonText"));
        label->setText(text);
        label->setDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        l->addWidget(label, 1);
        column->addWidget(line);
    }
}

// Creates one button of the row but connects nothing; the caller wires the click. Only filled
// buttons honour `enabled`. Icon and outlined ones stay enabled while an action runs, and their
// presses are dropped by the busy checks in the click handlers.
AiSuggestionCard::ActionButton* AiSuggestionCard::makeAction(ActionKind kind, const QString& key, const QString& label,
                                                             Icon icon, const QColor& color, bool enabled)
{
    auto* b = new ActionButton(kind, label, icon, color, m_actions);
    b->setObjectName(label);
    b->setProperty("actionKind", kind == ActionKind::Filled ? "filled" : kind == ActionKind::Outlined ? "outlined" : "icon");
    b->setProperty("actionKey", key);
    if (kind == ActionKind::Filled) b->setEnabled(enabled);
    // Edit and Cancel have an empty key, and `m_busy` is empty when idle. Without the check for an
    // empty key those two would match and spin whenever nothing is running.
    b->setRunning(!key.isEmpty() && m_busy == key);
    return b;
}

// Lays out the buttons for the current mode and verdict. Since `m_busy` is part of the compared
// list, starting or finishing an action replaces the whole row, and the new button with the
// matching key is created already spinning.
void AiSuggestionCard::rebuildActions()
{
    if (m_readOnly) return;
    const QColor a = accent();
    const bool idle = m_busy.isEmpty();
    const QString verdict = m_rendered.effectiveSafety().verdict;
    // The buttons read the callbacks when pressed: only what they draw decides a rebuild.
    const QStringList shown{QString::number(a.rgba()), verdict, m_busy, m_editing ? QStringLiteral("editing") : QString(),
                            m_callbacks.onSend ? QStringLiteral("send") : QString(),
                            m_callbacks.onHandoff ? QStringLiteral("handoff") : QString()};
    if (m_actionsBuilt && shown == m_actionsShown) return;
    m_actionsBuilt = true;
    m_actionsShown = shown;
    auto* row = static_cast<QHBoxLayout*>(m_actions->layout());
    clearLayout(row);

    // Send has its own path because its callback needs the text and the edited flag, which
    // `sendPressed` works out at the moment of the press.
    const auto send = [this](ActionButton* b) {
        connect(b, &QAbstractButton::clicked, this, [this] { sendPressed(); });
        return b;
    };
    const auto action = [this](ActionButton* b, const QString& key, ActionCallback AiSuggestionCard::Callbacks::*cb) {
        // Holds a pointer to the member, not a copy of the callback, so the press looks it up in
        // the current `m_callbacks`. Callbacks swapped by `setCallbacks` thus take effect without
        // new buttons.
        connect(b, &QAbstractButton::clicked, this, [this, key, cb] { runAction(key, m_callbacks.*cb); });
        return b;
    };
    const auto filledSend = [&](const QString& label) {
        // This button is gold whatever the verdict, so it stays gold while a rose or amber draft
        // is being edited; the filled Handoff takes the accent.
        return send(makeAction(ActionKind::Filled, kSend, label, Icon::send, AppColors::gold,
                               idle && bool(m_callbacks.onSend)));
    };
    const auto outlinedSend = [&] {
        return send(makeAction(ActionKind::Outlined, kSend, QStringLiteral("Send"), Icon::send, a, true));
    };
    const auto filledHandoff = [&] {
        return action(makeAction(ActionKind::Filled, kHandoff, QStringLiteral("Handoff"), Icon::handoff, a,
                                 idle && bool(m_callbacks.onHandoff)),
                      kHandoff, &Callbacks::onHandoff);
    };
    const auto icon = [&](const QString& key, const QString& label, Icon glyph, ActionCallback Callbacks::*cb) {
        return action(makeAction(ActionKind::Icon, key, label, glyph, a, true), key, cb);
    };
    const auto edit = [&] {
        auto* b = makeAction(ActionKind::Icon, QString(), QStringLiteral("Edit"), Icon::edit, a, true);
        connect(b, &QAbstractButton::clicked, this, [this] { startEditing(); });
        return b;
    };
    const auto regenerate = [&] { return icon(kRegenerate, QStringLiteral("Regenerate"), Icon::regenerate, &Callbacks::onRegenerate); };
    const auto dismiss = [&] { return icon(kDismiss, QStringLiteral("Dismiss"), Icon::close, &Callbacks::onDismiss); };

    // Editing is tested before the verdict: an edited draft offers the same two buttons however it
    // was rated.
    if (m_editing) {
        row->addWidget(filledSend(QStringLiteral("Send edited")));
        row->addSpacing(8);
        auto* cancel = makeAction(ActionKind::Icon, QString(), QStringLiteral("Cancel edit"), Icon::close, a, true);
        connect(cancel, &QAbstractButton::clicked, this, [this] {
            // The field stays as it is while an edited text is being sent.
            if (m_busy.isEmpty()) cancelEditing();
        });
        row->addWidget(cancel);
    } else if (verdict == QLatin1String("strong")) {
        row->addWidget(filledSend(QStringLiteral("Send")));
        row->addSpacing(8);
        row->addWidget(edit());
        row->addWidget(regenerate());
        row->addWidget(dismiss());
        row->addWidget(icon(kHandoff, QStringLiteral("Handoff"), Icon::handoff, &Callbacks::onHandoff));
    } else if (verdict == QLatin1String("weak")) {
        // A weak draft puts Handoff first and keeps Send beside it in the quieter outlined form.
        row->addWidget(filledHandoff());
        row->addSpacing(8);
        row->addWidget(outlinedSend());
        row->addSpacing(4);
        row->addWidget(edit());
        row->addWidget(regenerate());
        row->addWidget(dismiss());
    } else {
        // Covers "handoff" and every verdict other than strong and weak. Send is still possible
        // but moves to the far end of the row, away from the main button.
        row->addWidget(filledHandoff());
        row->addSpacing(8);
        row->addWidget(edit());
        row->addWidget(regenerate());
        row->addWidget(dismiss());
        row->addSpacing(4);
        row->addWidget(outlinedSend());
    }
}

// Runs one callback and shows it as busy until its future finishes. A missing callback or a second
// press during a running action is ignored. This is why Regenerate and Dismiss may be drawn
// without a callback behind them.
void AiSuggestionCard::runAction(const QString& key, const std::function<QFuture<void>()>& callback)
{
    if (!callback || !m_busy.isEmpty()) return;
    // Set before the callback is called, so any press arriving while it runs is already refused.
    // The rebuild then puts the spinner on screen.
    m_busy = key;
    rebuildActions();
    QFuture<void> pending;
    try {
        pending = callback();
    } catch (...) {
        // An exception must not leave a Qt slot; the host reports its own failures.
        m_busy.clear();
        rebuildActions();
        return;
    }
    // Continues only while the card exists; a failed callback clears the mark the same way (the
    // host reports the failure).
    cc::whenDone(pending, this, [this](const QFuture<void>&) {
        m_busy.clear();
        rebuildActions();
    });
}

// Settles what to send. Outside editing the draft goes out untouched with `edited` false; in
// editing the trimmed field is sent, and a blank field sends nothing.
void AiSuggestionCard::sendPressed()
{
    if (!m_callbacks.onSend || !m_busy.isEmpty()) return;
    QString text = m_rendered.text;
    bool edited = false;
    if (m_editing) {
        text = m_edit->toPlainText().trimmed();
        if (text.isEmpty()) return;
        // Compares with the draft being edited, not with a newer one waiting. With the draft
        // "Hello", typing "Hello " is trimmed back and counts as unedited, while "Hello!" counts
        // as edited.
        edited = text != m_rendered.text;
    }
    const SendCallback send = m_callbacks.onSend;
    // Binds the text and flag into a call without arguments, the form `runAction` takes. The
    // lambda owns copies, so later changes to the card don't alter what is sent.
    runAction(kSend, [send, text, edited] { return send(text, edited); });
}

void AiSuggestionCard::startEditing()
{
    // Refused while an action runs, so the text being sent can't turn into an edit halfway.
    // Refusing a second start protects what is already typed from being overwritten by the draft.
    if (m_readOnly || m_editing || !m_busy.isEmpty()) return;
    m_edit->setPlainText(m_rendered.text);
    m_editing = true;
    rebuild();
    // Cursor and focus come after `rebuild`, which makes the edit box visible; a hidden field
    // can't take the keyboard at once.
    m_edit->moveCursor(QTextCursor::End);
    m_edit->setFocus(Qt::OtherFocusReason);
}

// Leaves editing and throws the typed text away. A draft that arrived meanwhile becomes the shown
// one here, so Cancel and the "Newer draft" chip end in the same state. `m_editing` and
// `m_rendered` must be settled before `rebuild` reads them.
void AiSuggestionCard::cancelEditing()
{
    m_editing = false;
    if (m_newer) {
        m_rendered = *m_newer;
        m_newer.reset();
    }
    m_edit->clear();
    rebuild();
}

void AiSuggestionCard::showNewerIfWaiting()
{
    if (m_editing && m_newer) cancelEditing();
}

void AiSuggestionCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor a = accent();
    // From a picture per accent and size: the thread repaints what lies under the card's controls
    // with every live message, and the shadow's blur is the dearest thing on it.
    CCPaint::picture(p, QRectF(rect()), QStringLiteral("draftCard:%1").arg(a.rgba()), [a](QPainter& q, const QRectF& box) {
        q.setRenderHint(QPainter::Antialiasing);
        const QRectF panel = box.adjusted(kShadow, kShadow, -kShadow, -kShadow);
        // A soft shadow in the accent.
        CCPaint::boxShadow(q, panel, 18, BoxShadow{AppColors::withOpacity(a, 0.18), 16, -4, QPointF(0, 4)});
        // The fill: the accent at 10 % over paper at the top left, plain paper at the bottom right.
        QLinearGradient g(panel.topLeft(), panel.bottomRight());
        const QColor tint = AppColors::withOpacity(a, 0.10);
        const qreal t = tint.alphaF();
        // Blends by hand into an opaque colour, so the shadow painted beneath can't shine through
        // a translucent fill. With a tint of 0.10, an accent channel of 0.5 over a paper channel
        // of 1.0 gives 0.05 + 0.90 = 0.95.
        const QColor mixed = QColor::fromRgbF(tint.redF() * t + AppColors::paper.redF() * (1 - t),
                                              tint.greenF() * t + AppColors::paper.greenF() * (1 - t),
                                              tint.blueF() * t + AppColors::paper.blueF() * (1 - t));
        g.setColorAt(0, mixed);
        g.setColorAt(1, AppColors::paper);
        q.setBrush(g);
        q.setPen(QPen(AppColors::withOpacity(a, 0.45), 1.2));
        // The inset is half the 1.2 px pen, so the outer edge of the border falls on the panel's
        // edge.
        q.drawRoundedRect(panel.adjusted(0.6, 0.6, -0.6, -0.6), 18, 18);
    });
}
