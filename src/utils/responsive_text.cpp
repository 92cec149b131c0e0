/*
 * Paints a text and reports its size to the layout. style() is built anew on each call, and
 * sizeHint(), heightForWidth() and paintEvent() share it, so measuring and painting agree.
 */
#include "utils/responsive_text.h"

#include "theme/app_type.h"
#include "widgets/cc_paint.h"

#include <QPainter>
#include <cmath>

ResponsiveTextWidget::ResponsiveTextWidget(QString text, qreal fontSize, QColor color, int fontWeight, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_fontSize(fontSize), m_color(std::move(color)), m_weight(fontWeight)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Reads m_text, as the parameter has been moved from.
    setAccessibleName(m_text);
}

TextStyle ResponsiveTextWidget::style() const
{
    return AppType::body().withSize(m_fontSize * textScaleFactor()).withColor(m_color).withWeight(m_weight);
}

QSize ResponsiveTextWidget::sizeHint() const
{
    const QSizeF s = CCPaint::textSize(m_text, style());
    // Rounded up, so a fraction of a pixel is not cut off.
    return QSize(int(std::ceil(s.width())), int(std::ceil(s.height())));
}

int ResponsiveTextWidget::heightForWidth(int width) const
{
    // Measures the text again within the given width.
    return int(std::ceil(CCPaint::textSize(m_text, style(), width).height()));
}

void ResponsiveTextWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    CCPaint::text(p, rect(), m_text, style(), Qt::AlignLeading, Qt::LeftToRight, true);
}
