#include "widgets/styled_label.h"

#include <QPainter>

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
    const QRect area = contentsRect();
    p.drawText(area, int(alignment()) | Qt::TextSingleLine, fontMetrics().elidedText(text(), m_elide, area.width()));
}
