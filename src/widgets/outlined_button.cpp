/*
 * Paints a button from its Look in layers: filled outline, hover or press wash, then glyph and
 * label through GlyphLabel.
 */
#include "widgets/outlined_button.h"

#include "theme/app_colors.h"
#include "widgets/glyph_label.h"

#include <QPainter>

OutlinedButton::OutlinedButton(const QString& text, Look look, QWidget* parent)
    : QAbstractButton(parent), m_look(std::move(look))
{
    setText(text);
    setAccessibleName(text);
    // Read from m_look, since look was moved from above.
    setFixedHeight(m_look.height);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void OutlinedButton::setShowsLabel(bool shows)
{
    if (shows == m_showsLabel) return;
    m_showsLabel = shows;
    update();
}

void OutlinedButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(m_look.border, 1));
    p.setBrush(m_look.fill);
    p.drawRoundedRect(box, m_look.radius, m_look.radius);
    if (underMouse() || isDown()) {
        p.setPen(Qt::NoPen);
        // The wash is the label's colour at 6 % under the pointer and 12 % while pressed.
        p.setBrush(AppColors::withOpacity(m_look.label.color, isDown() ? 0.12 : 0.06));
        p.drawRoundedRect(box, m_look.radius, m_look.radius);
    }
    // An empty string drops the label and its gap, so the glyph alone is centred.
    GlyphLabel{m_look.icon, m_look.glyphSize, 8, m_showsLabel ? text() : QString(), m_look.label.font(), m_look.label.color}
        .paint(p, QRectF(rect()));
}
