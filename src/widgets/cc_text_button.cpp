/*
 * Paints a text label centred over an optional rounded tint, both derived from one colour, and
 * sizes itself from the same text and font.
 */
#include "widgets/cc_text_button.h"

#include "platform/plain_text.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"

#include <QPainter>

CCTextButton::CCTextButton(const QString& label, const QColor& color, bool bold, QWidget* parent)
    : QAbstractButton(parent), m_color(color)
{
    setText(withoutMnemonic(label));
    setAccessibleName(label);
    setFont(AppType::body().withWeight(bold ? 700 : 600).font());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

// The 28 leaves 14 pixels on each side of the centred label: a label 50 wide asks for 78 by 40.
QSize CCTextButton::sizeHint() const { return {fontMetrics().horizontalAdvance(text()) + 28, 40}; }

void CCTextButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    // A disabled button gets no tint, even under the pointer.
    if (isEnabled() && (underMouse() || isDown() || hasFocus())) {
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(m_color, isDown() ? 0.16 : 0.09));
        p.drawRoundedRect(box, 10, 10);
    }
    p.setFont(font());
    p.setPen(isEnabled() ? m_color : AppColors::withOpacity(m_color, 0.4));
    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text());
}
