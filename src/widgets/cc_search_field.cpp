/*
 * Builds a one-line search box from a line edit, a clear button and a frame that the outer widget
 * paints itself, with the search glyph at its left. Typing and clicks on the button are passed to
 * the callbacks in the options, which can be replaced at any time. The line edit has its native
 * cursor hidden and paints its own, driven by a timer and by focus, text and cursor changes. The
 * row's margins and the painted glyph rely on the same constants, so they must change together.
 */
#include "widgets/cc_search_field.h"

#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "theme/icons.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleHints>
#include <QTimer>

namespace {

constexpr int insetX = 13;
constexpr int textPadY = 12;
constexpr int glyphSize = 16;

// Qt draws a line edit's cursor in the text colour; the search field's is gold. The style hides
// Qt's own cursor and the input draws its own.
class NoCursorStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        // With a width of 0 the native cursor disappears, while the line edit still tracks its
        // position for SearchInput to draw at.
        if (metric == PM_TextCursorWidth) return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

class SearchInput : public QLineEdit {
public:
    explicit SearchInput(QWidget* parent) : QLineEdit(parent)
    {
        // One style serves all inputs. QWidget::setStyle does not take ownership, so the
        // application object is made its parent and it outlives any single input.
        static NoCursorStyle* style = [] {
            auto* s = new NoCursorStyle;
            s->setParent(qApp);
            return s;
        }();
        // The pill around it is the field's one frame: the theme's input border, padding and fill
        // stay off (set before the style, which then wraps it).
        setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: 0px; padding: 0; }"));
        setStyle(style);
        setFrame(false);
        setAttribute(Qt::WA_MacShowFocusRect, false);
        // The flash time covers one whole on and off cycle, so each phase lasts half of it: 1000
        // ms gives a toggle every 500 ms.
        m_blink.setInterval(std::max(1, QGuiApplication::styleHints()->cursorFlashTime() / 2));
        connect(&m_blink, &QTimer::timeout, this, [this] {
            m_cursorOn = !m_cursorOn;
            update();
        });
        // Starting a running timer begins its interval anew, so the cursor stays lit while the
        // user types or moves it. Text set by code on an unfocused input starts no timer.
        auto restart = [this] {
            m_cursorOn = true;
            if (hasFocus()) m_blink.start();
            update();
        };
        connect(this, &QLineEdit::cursorPositionChanged, this, restart);
        connect(this, &QLineEdit::textChanged, this, restart);
    }

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QLineEdit::focusInEvent(event);
        m_cursorOn = true;
        if (QGuiApplication::styleHints()->cursorFlashTime() > 0) m_blink.start();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QLineEdit::focusOutEvent(event);
        m_blink.stop();
        // Repaints once more to remove the cursor, which paintEvent draws only with focus.
        update();
    }
    void paintEvent(QPaintEvent* event) override
    {
        QLineEdit::paintEvent(event);
        // A selection is shown without a cursor.
        if (!hasFocus() || !m_cursorOn || hasSelectedText()) return;
        const QRect at = cursorRect();
        QPainter p(this);
        p.fillRect(QRectF(at.center().x() - 0.5, at.top(), 2, at.height()), AppColors::gold);
    }

private:
    QTimer m_blink;
    bool m_cursorOn = true;
};

// The button is 24 pixels square around a 16 pixel glyph, which leaves a margin of 4 to hit. It
// takes no focus, so a click on it leaves the keyboard in the input.
class ClearGlyph : public QAbstractButton {
public:
    explicit ClearGlyph(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(glyphSize + 8, glyphSize + 8);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(QStringLiteral("Clear"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        Icons::paint(p, QRectF(rect()), Icon::close, glyphSize, AppColors::faint);
    }
};

}  // namespace

CCSearchField::CCSearchField(Options options, QWidget* parent)
    : QWidget(parent), _input(new SearchInput(this)), _clear(new ClearGlyph(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    // The left margin of 13 + 16 + 8 = 37 pixels keeps the text clear of the glyph that paintBox
    // draws from 13 to 29. The 1 pixel above and below is for the border.
    row->setContentsMargins(insetX + glyphSize + 8, 1, insetX, 1);
    row->setSpacing(0);
    row->addWidget(_input, 1);
    row->addWidget(_clear, 0, Qt::AlignVCenter);

    const TextStyle body = AppType::body();
    _input->setFont(body.font());
    QPalette palette = _input->palette();
    palette.setColor(QPalette::Text, AppColors::ink);
    palette.setColor(QPalette::PlaceholderText, AppColors::faint);
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Highlight, AppColors::withOpacity(AppColors::gold, 0.35));
    palette.setColor(QPalette::HighlightedText, AppColors::ink);
    _input->setPalette(palette);
    _input->setAutoFillBackground(false);
    _input->setFixedHeight(int(std::ceil(body.lineBox())) + 2 * textPadY);
    // Must follow the input's fixed height, which it reads back: a line box of 20.3 gives 21 + 24
    // = 45 for the input and 47 for the field.
    setFixedHeight(_input->height() + 2);

    // textEdited reports the user's edits and not setText, so an owner that sets the text from
    // code gets no call back. The callback is looked up at each edit, so setOptions needs no
    // reconnecting.
    connect(_input, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_options.onChanged) m_options.onChanged(text);
    });
    connect(_clear, &QAbstractButton::clicked, this, [this] {
        // The text itself is left as it is here; emptying it is up to the callback.
        if (m_options.onClear) m_options.onClear();
    });
    // Focus given to the field as a whole goes to the input.
    setFocusProxy(_input);
    setOptions(std::move(options));
}

void CCSearchField::setOptions(Options options)
{
    m_options = std::move(options);
    _input->setPlaceholderText(m_options.hint);
    _input->setAccessibleName(m_options.hint);
    setAccessibleName(m_options.hint);
    // The button's visibility depends on there being an action for it, not on whether the input
    // holds text.
    _clear->setVisible(bool(m_options.onClear));
}

QSize CCSearchField::sizeHint() const { return {280, height()}; }

void CCSearchField::paintBox(QPainter& painter, const QRectF& box)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppColors::hairline, 1));
    painter.setBrush(AppColors::panel);
    // The path is inset by half a pixel, so its radius shrinks by the same amount and the outer
    // edge of the border keeps the full radius.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    const QRectF glyph(box.left() + insetX, box.center().y() - glyphSize / 2.0, glyphSize, glyphSize);
    Icons::paint(painter, glyph, Icon::search, glyphSize, AppColors::faint);
    painter.restore();
}

void CCSearchField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintBox(p, QRectF(rect()));
}
