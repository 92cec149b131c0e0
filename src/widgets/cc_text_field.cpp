/*
 * Builds text inputs whose height and direction follow their content, and a labelled box around
 * them. In the multi-line input an edit first settles the direction, then fit() counts the wrapped
 * lines and fixes the widget's height. The field hosts either that input or a QLineEdit, watches
 * it through an event filter, and resizes its box when the input's height changes. Height and
 * layout calls trigger each other through Qt's events, so the code relies on a guard flag and on
 * "set only if different" tests to come to rest.
 */
#include "widgets/cc_text_field.h"

#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "widgets/cc_common.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {
constexpr int labelGap = 6;
constexpr int trailingSize = 22;

TextStyle inputStyle(bool mono) { return (mono ? AppType::mono() : AppType::body()).withSize(14); }

QString hex(const QColor& color) { return color.name(QColor::HexArgb); }

// The input draws nothing of its own: the field paints the box.
QString bareInput()
{
    return QStringLiteral("background: transparent; border: none; padding: 0; margin: 0; color: %1;"
                          "selection-background-color: %2;")
        .arg(hex(AppColors::ink), hex(AppColors::withOpacity(AppColors::gold, 0.35)));
}
// A line of the font as a text layout stacks it; with `arabic`, the tallest of a Latin and an Arabic
// line (the Arabic fallback face stands taller), so that a box of a fixed size fits either.
qreal lineHeight(const QFont& font, bool arabic)
{
    // Measuring needs a text layout, so each result is kept for the life of the process; the
    // letter added to the key separates the two measurements of the same font.
    static QHash<QString, qreal> known;
    const QString key = font.key() + (arabic ? u'A' : u'L');
    if (const auto found = known.constFind(key); found != known.constEnd()) return *found;
    QTextLayout layout(arabic ? QStringLiteral("Ag \u0639\u062C") : QStringLiteral("Ag"), font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLeadingIncluded(true);
    // Without wrapping and with ample width the whole sample lands on this one line, so its height
    // covers every face the sample needs.
    line.setLineWidth(100000);
    layout.endLayout();
    const qreal height = std::max(line.height(), QFontMetricsF(font).lineSpacing());
    known.insert(key, height);
    return height;
}
}  // namespace

// ---- the multi-line input

QString CCPlainEdit::pastedText(const QMimeData* source)
{
    if (!source || !source->hasText()) return QString();
    // Files copied in a file manager come with their paths as text; they are not what was meant.
    if (source->hasUrls()) {
        const QList<QUrl> urls = source->urls();
        // One address that is not a local file is enough for the text to go in; only a list made
        // up wholly of local files is dropped.
        if (!urls.isEmpty() && std::all_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); }))
            return QString();
    }
    return source->text();
}

bool CCPlainEdit::canInsertFromMimeData(const QMimeData* source) const
{
    // Asks the same function that insertFromMimeData uses, so a drop is accepted just when it
    // would put something in.
    return !isReadOnly() && !pastedText(source).isEmpty();
}

void CCPlainEdit::insertFromMimeData(const QMimeData* source)
{
    if (isReadOnly()) return;
    const QString text = pastedText(source);
    if (text.isEmpty()) return;
    insertPlainText(text);
    ensureCursorVisible();
}

// A range is repaired rather than refused: (0, -1) becomes 1 to 1, and (3, 2) becomes 3 to 3.
// m_maxLines reads m_minLines, so the two must stay declared in this order.
CCTextEdit::CCTextEdit(int minLines, int maxLines, QWidget* parent)
    : CCPlainEdit(parent), m_minLines(std::max(1, minLines)), m_maxLines(std::max(m_minLines, maxLines))
{
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        followText();
        fit();
    });
    // A new width wraps the text again.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] { fit(); });
    // No edit has happened yet, so the direction and height of the empty input are set by hand.
    followText();
    fit();
}

void CCTextEdit::setLineRange(int minLines, int maxLines)
{
    m_minLines = std::max(1, minLines);
    m_maxLines = std::max(m_minLines, maxLines);
    fit();
}

// Turning this on or off takes effect at once on the text already there, since followText runs
// again.
void CCTextEdit::setFollowsDirection(bool follows)
{
    m_follows = follows;
    followText();
}

void CCTextEdit::setShowsScrollBar(bool shows)
{
    m_scrollBar = shows;
    fit();
}

void CCTextEdit::setEmptyDirection(std::function<Qt::LayoutDirection()> direction)
{
    m_emptyDirection = std::move(direction);
    followText();
}

QString CCTextEdit::bareStyleSheet()
{
    return QStringLiteral("QPlainTextEdit { %1 }").arg(bareInput());
}

void CCTextEdit::setBare()
{
    setStyleSheet(bareStyleSheet());
    viewport()->setAutoFillBackground(false);
}

// The count stops after the block that passes m_maxLines, but that block counts in full: with a
// maximum of 4, a single paragraph wrapped to 9 lines gives 9. Use the result for comparing or
// clamping, not as the exact length of a long text.
int CCTextEdit::textLines() const
{
    auto* layout = qobject_cast<QPlainTextDocumentLayout*>(document()->documentLayout());
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid() && lines <= m_maxLines; block = block.next()) {
        // The plain text layout works lazily; without this a block not laid out yet would report
        // no lines and count as one, however often it wraps.
        if (layout) layout->ensureBlockLayout(block);
        lines += block.layout() ? std::max(1, block.layout()->lineCount()) : 1;
    }
    return std::max(1, lines);
}

// Rounds up the sum, not each line: 3 lines of 18.4 with a margin of 4 make 63.2, so 64, and 65
// with the extra pixel. A count below 1 is taken as 1.
int CCTextEdit::textHeight(const QFont& font, int lines, qreal documentMargin, bool arabic)
{
    // One pixel more than the lines: QPlainTextEdit counts a line as shown only when it ends a pixel
    // above the viewport's edge, and scrolls the first line away otherwise.
    return int(std::ceil(std::max(1, lines) * lineHeight(font, arabic) + 2 * documentMargin)) + 1;
}

int CCTextEdit::heightForLines(int lines) const
{
    // The style sheet's frame and padding show up in the margins only once the widget is polished,
    // so this comes before they are read.
    const_cast<CCTextEdit*>(this)->ensurePolished();
    const QMargins frame = contentsMargins();
    const QMargins view = viewportMargins();
    const int chrome = frame.top() + frame.bottom() + view.top() + view.bottom();
    // The text's own lines as laid out (an Arabic line in its taller face stands taller), and a
    // line of the font for each line the text does not fill.
    qreal text = 0;
    // With 4 lines asked for and a text of two lines, 20 and 17 high, in a font whose line is 17,
    // the sum is 37 + 2 * 17 = 71. Lines are read as they stand, so fit() calls textLines first,
    // which lays the blocks out.
    int counted = 0;
    for (QTextBlock block = document()->begin(); block.isValid() && counted < lines; block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout) continue;
        for (int i = 0; i < layout->lineCount() && counted < lines; ++i, ++counted) text += layout->lineAt(i).height();
    }
    text += (lines - counted) * lineHeight(font(), false);
    // The extra pixel: see textHeight.
    return chrome + int(std::ceil(text + 2 * document()->documentMargin())) + 1;
}

Qt::LayoutDirection CCTextEdit::textDirection() const
{
    return document()->defaultTextOption().textDirection();
}

void CCTextEdit::fit()
{
    // Changing the scroll bar or the height below can resize the widget or wrap the text again,
    // and both lead back here; the flag ends such nested calls, and the rollback clears it on
    // return.
    if (m_fitting) return;
    const QScopedValueRollback guard(m_fitting, true);
    const int lines = textLines();
    // A bar that appears narrows the text, which can only add lines, so a count already past the
    // maximum stays past it.
    setVerticalScrollBarPolicy(m_scrollBar && lines > m_maxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // With a range of 2 to 5, one line gets the height of 2 and seven lines get the height of 5.
    const int wanted = heightForLines(std::clamp(lines, m_minLines, m_maxLines));
    if (minimumHeight() != wanted || maximumHeight() != wanted) setFixedHeight(wanted);
}

void CCTextEdit::followText()
{
    const QString text = toPlainText();
    const QWidget* parent = parentWidget();
    // The parent's direction is used because the widget's own may still be the one taken from an
    // earlier text: after Arabic is deleted, the empty input would otherwise stay right to left.
    const Qt::LayoutDirection inherited = parent ? parent->layoutDirection() : QApplication::layoutDirection();
    Qt::LayoutDirection direction = inherited;
    if (m_follows) direction = text.isEmpty() ? (m_emptyDirection ? m_emptyDirection() : inherited) : ccDirOf(text);
    // This sends LayoutDirectionChange, which calls followText again from event(); the comparison
    // lets that inner call pass without setting the direction once more.
    if (m_follows && layoutDirection() != direction) setLayoutDirection(direction);
    if (!m_follows) direction = layoutDirection();
    QTextOption option = document()->defaultTextOption();
    // Absolute sides: QPlainTextEdit leaves a leading alignment on the left in a right-to-left text.
    const Qt::Alignment side = (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    // Setting the option makes the document lay itself out again, so it is done only for a real
    // change and not on every keystroke.
    if (option.textDirection() != direction || option.alignment() != (side | Qt::AlignTop)) {
        option.setTextDirection(direction);
        option.setAlignment(side | Qt::AlignTop);
        document()->setDefaultTextOption(option);
    }
}

bool CCTextEdit::event(QEvent* event)
{
    // The base class goes first, so the new style, font or direction is in force when the height
    // or direction is worked out from it.
    const bool handled = QPlainTextEdit::event(event);
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::StyleChange:
    case QEvent::FontChange:
        fit();
        break;
    case QEvent::LayoutDirectionChange:
    // A new parent may bring another inherited direction, which an empty input falls back on.
    case QEvent::ParentChange:
        followText();
        break;
    default: break;
    }
    return handled;
}

void CCTextEdit::resizeEvent(QResizeEvent* event)
{
    // The base class adapts the viewport first; the lines are then counted at the new width.
    QPlainTextEdit::resizeEvent(event);
    fit();
}

// ---- the labelled field

CCTextField::CCTextField(Options options, QWidget* parent) : QWidget(parent), m_options(std::move(options))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(AppType::caption().font());
    m_label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(hex(AppColors::muted)));
    build();
}

// The input survives unless the field changes between one line and several: going from 2 lines to
// 4 keeps the widget with its cursor, while going from 1 to 3 replaces it and carries the text
// over.
void CCTextField::setOptions(Options options)
{
    const QString kept = text();
    // Must be worked out while the old input still exists, since m_multi tells which kind it is.
    const bool rebuild = (std::clamp(options.lines, 1, 4) > 1) != (m_multi != nullptr);
    m_options = std::move(options);
    if (rebuild) {
        delete m_line;
        delete m_multi;
        m_line = nullptr;
        m_multi = nullptr;
    }
    delete m_trailing;
    // build() creates a button only if the options name an icon, and its layout step tests this
    // pointer, so it must not keep the deleted one.
    m_trailing = nullptr;
    build();
    // A kept text that is not empty counts as an edit of the new input, so the new options'
    // onChanged is called with it.
    if (rebuild) setText(kept);
}

// Runs from the constructor and again for each setOptions: it creates an input only if there is
// none, then refreshes its font, hint and name. It ends with direction, height and placement,
// which need the children in place.
void CCTextField::build()
{
    const int lines = std::clamp(m_options.lines, 1, 4);
    m_label->setText(m_options.label);
    m_label->setVisible(!m_options.label.isEmpty());
    const QFont font = inputStyle(m_options.mono).font();
    if (lines == 1) {
        if (!m_line) {
            m_line = new QLineEdit(this);
            m_line->setFrame(false);
            m_line->setStyleSheet(bareInput());
            // The handlers read m_options when they run, so callbacks from later options work
            // without connecting again.
            connect(m_line, &QLineEdit::textChanged, this, [this](const QString& text) {
                followText();
                if (m_options.onChanged) m_options.onChanged(text);
            });
            connect(m_line, &QLineEdit::returnPressed, this, [this] {
                if (m_options.onSubmit) m_options.onSubmit();
            });
            // Focus goes to the child, not the field; the filter is how the field learns that its
            // border must change colour.
            m_line->installEventFilter(this);
        }
        m_line->setFont(font);
        m_line->setPlaceholderText(m_options.hint);
        m_line->setAccessibleName(m_options.label.isEmpty() ? m_options.hint : m_options.label);
    } else {
        if (!m_multi) {
            m_multi = new CCTextEdit(lines, lines, this);
            m_multi->setBare();
            m_multi->setShowsScrollBar(false);
            // The box's padding supplies the space around the text, and boxHeight computes with a
            // margin of 0, so the two must agree.
            m_multi->document()->setDocumentMargin(0);
            connect(m_multi, &QPlainTextEdit::textChanged, this, [this] {
                if (m_options.onChanged) m_options.onChanged(m_multi->toPlainText());
            });
            m_multi->installEventFilter(this);
        }
        m_multi->setLineRange(lines, lines);
        m_multi->setFont(font);
        m_multi->setPlaceholderText(m_options.hint);
        m_multi->setAccessibleName(m_options.label.isEmpty() ? m_options.hint : m_options.label);
    }
    if (m_options.trailingIcon) {
        m_trailing = new QToolButton(this);
        m_trailing->setText(Icons::text(*m_options.trailingIcon));
        m_trailing->setFont(Icons::font(16));
        m_trailing->setAccessibleName(m_options.trailingLabel);
        m_trailing->setToolTip(m_options.trailingLabel);
        m_trailing->setCursor(Qt::PointingHandCursor);
        m_trailing->setStyleSheet(
            QStringLiteral("QToolButton { background: transparent; border: none; color: %1; }").arg(hex(AppColors::muted)));
        connect(m_trailing, &QToolButton::clicked, this, [this] {
            if (m_options.onTrailing) m_options.onTrailing();
        });
        m_trailing->show();
    }
    followText();
    fitHeight();
    update();
}

// Adds 2 * 11 of padding and 2 for the borders to the text: a single line with a spacing of 17
// gives 41. The arabic flag matters only from two lines up.
int CCTextField::boxHeight(int lines, bool mono, bool arabic)
{
    const QFont font = inputStyle(mono).font();
    lines = std::clamp(lines, 1, 4);
    const int text = lines == 1 ? QFontMetrics(font).lineSpacing() : CCTextEdit::textHeight(font, lines, 0, arabic);
    return text + 2 * padY + 2;
}

void CCTextField::fitHeight()
{
    // The box wraps the input: a multi-line input may stand taller than the font's lines (a line in
    // a larger fallback face).
    const int labelHeight = m_options.label.isEmpty() ? 0 : int(std::ceil(AppType::caption().lineBox())) + labelGap;
    const int box = m_multi ? m_multi->height() + 2 * padY + 2 : boxHeight(1, m_options.mono);
    // Room for Arabic lines only where the text may be Arabic (not in a box of phone numbers).
    const int room = boxHeight(std::clamp(m_options.lines, 1, 4), m_options.mono, m_options.followsDirection);
    // The larger of the two wins: an input 71 high needs 71 + 24 = 95, so a reserved room of 90
    // gives way, while a room of 100 stays and keeps the field from growing with its text.
    setFixedHeight(labelHeight + std::max(box, room));
    // If the height did not change there is no resize event, yet a label or trailing button may
    // have come or gone, so the children are placed here too.
    placeChildren();
}

QRect CCTextField::boxRect() const
{
    // Must be the same sum as labelHeight in fitHeight, or the painted box and the reserved height
    // drift apart.
    const int top = m_options.label.isEmpty() ? 0 : int(std::ceil(AppType::caption().lineBox())) + labelGap;
    return QRect(0, top, width(), height() - top);
}

QString CCTextField::text() const
{
    if (m_line) return m_line->text();
    return m_multi ? m_multi->toPlainText() : QString();
}

void CCTextField::setText(const QString& text)
{
    if (m_line) {
        m_line->setText(text);
        // A stored text longer than the box shows its start, as the operator wrote it, not its end.
        m_line->setCursorPosition(0);
    }
    if (m_multi) m_multi->setPlainText(text);
    followText();
}

QWidget* CCTextField::input() const
{
    if (m_line) return m_line;
    return m_multi;
}

Qt::LayoutDirection CCTextField::textDirection() const
{
    if (m_multi) return m_multi->textDirection();
    return m_line ? m_line->layoutDirection() : layoutDirection();
}

void CCTextField::followText()
{
    // A multi-line input works out its own direction and needs just the setting; the one-line
    // input is turned by the code below.
    if (m_multi) m_multi->setFollowsDirection(m_options.followsDirection);
    const Qt::LayoutDirection direction = m_options.followsDirection ? ccDirOf(text()) : layoutDirection();
    if (m_line && m_line->layoutDirection() != direction) m_line->setLayoutDirection(direction);
}

void CCTextField::paintBox(QPainter& painter, const QRectF& box, bool focused)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(focused ? AppColors::gold : AppColors::hairline, 1));
    painter.setBrush(AppColors::panel);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.restore();
}

void CCTextField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QWidget* field = input();
    paintBox(p, QRectF(boxRect()), field && field->hasFocus());
}

bool CCTextField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == input()) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
        // The input fixes its own height as its text grows; its resize arrives here and makes the
        // box follow.
        if (m_multi && event->type() == QEvent::Resize) fitHeight();
        if (m_multi && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // Enter alone goes on to the input and breaks the line. Ctrl+Enter is taken only when
            // there is an onSubmit, and returning true keeps the input from handling the key as
            // well.
            if (enter && (key->modifiers() & Qt::ControlModifier) && m_options.onSubmit) {
                m_options.onSubmit();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CCTextField::resizeEvent(QResizeEvent*) { placeChildren(); }

void CCTextField::placeChildren()
{
    const QRect box = boxRect();
    // The box starts labelGap below the label, so taking the gap off its top gives the label's
    // height.
    if (!m_options.label.isEmpty()) m_label->setGeometry(0, 0, width(), box.top() - labelGap);
    // The input fills the box; the trailing control stands at its end in the page's direction.
    const int end = m_trailing ? trailingSize + 6 : 0;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // A multi-line input sets its own height; it stands inside the box's 1 px border.
    const int inset = m_multi ? padY + 1 : padY;
    // In a box 300 wide with a trailing button, end is 28 and the input is 300 - 13 - 13 - 28 =
    // 246 wide, starting at 13, or at 41 right to left.
    if (QWidget* field = input())
        field->setGeometry(box.adjusted(padX + (rtl ? end : 0), inset, -padX - (rtl ? 0 : end), -inset));
    if (m_trailing) {
        // QRect::right() is the last pixel inside: in that box the button starts at 299 - 6 - 22 =
        // 271, or at 6 right to left, within the space the input left free.
        const int x = rtl ? box.left() + padX / 2 : box.right() - padX / 2 - trailingSize;
        m_trailing->setGeometry(x, box.center().y() - trailingSize / 2 + 1, trailingSize, trailingSize);
    }
}
