#include "widgets/dialogs/card_dialog.h"

#include "theme/app_colors.h"

#include <QPainter>
#include <QPainterPath>

CardDialog::CardDialog(QWidget* parent, bool dismissible, qreal radius) : ModalDialog(parent, dismissible), m_radius(radius)
{
    setWindowFlag(Qt::FramelessWindowHint, true);
    setAttribute(Qt::WA_StyledBackground, false);
}

void CardDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppColors::hairline, 1));
    p.setBrush(AppColors::paper);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}

void CardDialog::resizeEvent(QResizeEvent* event)
{
    ModalDialog::resizeEvent(event);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}
