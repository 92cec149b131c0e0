#include "widgets/styled_label.h"

#include <QPainter>
#include <QStyle>

StyledLabel::StyledLabel(const QString& text, const TextStyle& style, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // Its own role, not the parent's: inside a panel (a button) it would inherit ButtonText and draw
    // in ink whatever its style's colour.
    setForegroundRole(QPalette::WindowText);
    setText(text);
    setStyle(style);
}

void StyledLabel::setStyle(const TextStyle& style)
{
    m_style = style;
    setFont(style.font());
    QPalette p = palette();
    p.setColor(QPalette::WindowText, style.color);
    p.setColor(QPalette::Text, style.color);
    setPalette(p);
}

void StyledLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elide = mode;
    setWordWrap(false);
    updateGeometry();
    update();
}

QSize StyledLabel::minimumSizeHint() const
{
    if (m_elide == Qt::ElideNone) return QLabel::minimumSizeHint();
    return {fontMetrics().horizontalAdvance(QStringLiteral("\u2026")), QLabel::minimumSizeHint().height()};
}

void StyledLabel::paintEvent(QPaintEvent* event)
{
    if (m_elide == Qt::ElideNone) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setFont(font());
    p.setPen(m_style.color);
    // As QLabel does: leading and trailing follow the label's direction (a right-to-left name starts
    // at the right), and the text runs in it.
    p.setLayoutDirection(layoutDirection());
    const QRect area = contentsRect();
    const int flags = int(QStyle::visualAlignment(layoutDirection(), alignment())) | Qt::TextSingleLine;
    p.drawText(area, flags, fontMetrics().elidedText(text(), m_elide, area.width()));
}
