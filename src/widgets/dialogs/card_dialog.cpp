/*
 * Gives a modal dialog the look of a rounded card by dropping the window frame and painting the
 * fill and border itself.
 */
#include "widgets/dialogs/card_dialog.h"

#include "theme/app_colors.h"

#include <QPainter>

CardDialog::CardDialog(QWidget* parent, bool dismissible, qreal radius) : ModalDialog(parent, dismissible)
{
    setWindowFlag(Qt::FramelessWindowHint, true);
    setAttribute(Qt::WA_StyledBackground, false);
    setCornerRadius(radius);
}

void CardDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppColors::hairline, 1));
    p.setBrush(AppColors::paper);
    // Half a unit in on each side keeps the one-wide border within the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius(), cornerRadius());
}
