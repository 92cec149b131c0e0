#include "widgets/cc_text_field.h"

#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "widgets/cc_common.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextDocument>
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
}  // namespace

CCTextField::CCTextField(Options options, QWidget* parent) : QWidget(parent), m_options(std::move(options))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(AppType::caption().font());
    m_label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(hex(AppColors::muted)));
    build();
}

void CCTextField::setOptions(Options options)
{
    const QString kept = text();
    const bool rebuild = (std::clamp(options.lines, 1, 4) > 1) != (m_multi != nullptr);
    m_options = std::move(options);
    if (rebuild) {
        delete m_line;
        delete m_multi;
        m_line = nullptr;
        m_multi = nullptr;
    }
    delete m_trailing;
    m_trailing = nullptr;
    build();
    if (rebuild) setText(kept);
}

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
            connect(m_line, &QLineEdit::textChanged, this, [this](const QString& text) {
                followText();
                if (m_options.onChanged) m_options.onChanged(text);
            });
            connect(m_line, &QLineEdit::returnPressed, this, [this] {
                if (m_options.onSubmit) m_options.onSubmit();
            });
            m_line->installEventFilter(this);
        }
        m_line->setFont(font);
        m_line->setPlaceholderText(m_options.hint);
        m_line->setAccessibleName(m_options.label.isEmpty() ? m_options.hint : m_options.label);
    } else {
        if (!m_multi) {
            m_multi = new QPlainTextEdit(this);
            m_multi->setFrameShape(QFrame::NoFrame);
            m_multi->setStyleSheet(QStringLiteral("QPlainTextEdit { %1 }").arg(bareInput()));
            m_multi->viewport()->setAutoFillBackground(false);
            m_multi->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            m_multi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            m_multi->setTabChangesFocus(true);
            m_multi->document()->setDocumentMargin(0);
            connect(m_multi, &QPlainTextEdit::textChanged, this, [this] {
                followText();
                if (m_options.onChanged) m_options.onChanged(m_multi->toPlainText());
            });
            m_multi->installEventFilter(this);
        }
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
    const int labelHeight = m_options.label.isEmpty() ? 0 : int(std::ceil(AppType::caption().lineBox())) + labelGap;
    setFixedHeight(labelHeight + boxHeight(lines, m_options.mono));
    followText();
    placeChildren();
    update();
}

int CCTextField::boxHeight(int lines, bool mono)
{
    const QFontMetrics metrics(inputStyle(mono).font());
    return std::clamp(lines, 1, 4) * metrics.lineSpacing() + 2 * padY + 2;
}

QRect CCTextField::boxRect() const
{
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
    if (m_line) m_line->setText(text);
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
    const QWidget* field = input();
    return field ? field->layoutDirection() : layoutDirection();
}

void CCTextField::followText()
{
    const Qt::LayoutDirection direction = m_options.followsDirection ? ccDirOf(text()) : layoutDirection();
    if (m_line && m_line->layoutDirection() != direction) m_line->setLayoutDirection(direction);
    if (m_multi) {
        QTextOption option = m_multi->document()->defaultTextOption();
        if (option.textDirection() != direction || m_multi->layoutDirection() != direction) {
            m_multi->setLayoutDirection(direction);
            option.setTextDirection(direction);
            option.setAlignment(Qt::AlignLeading | Qt::AlignTop);
            m_multi->document()->setDefaultTextOption(option);
        }
    }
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
        if (m_multi && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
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
    if (!m_options.label.isEmpty()) m_label->setGeometry(0, 0, width(), box.top() - labelGap);
    // The input fills the box; the trailing control stands at its end in the page's direction.
    const int end = m_trailing ? trailingSize + 6 : 0;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (QWidget* field = input())
        field->setGeometry(box.adjusted(padX + (rtl ? end : 0), padY, -padX - (rtl ? 0 : end), -padY));
    if (m_trailing) {
        const int x = rtl ? box.left() + padX / 2 : box.right() - padX / 2 - trailingSize;
        m_trailing->setGeometry(x, box.center().y() - trailingSize / 2 + 1, trailingSize, trailingSize);
    }
}
