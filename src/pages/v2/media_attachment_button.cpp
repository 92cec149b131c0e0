/*
 * Draws a round icon button whose tap opens the media sheet for the controller it was given.
 */
#include "pages/v2/media_attachment_button.h"

#include "pages/v2/media_attachment_picker.h"
#include "theme/app_colors.h"

#include <QPainter>

MediaAttachmentButton::MediaAttachmentButton(MediaAttachmentController* controller, Icon icon, const QColor& color,
                                             const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent), m_controller(controller), m_icon(icon), m_color(color)
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(40, 40);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The QPointer turns null when the controller is destroyed, and a tap then does nothing.
        if (!m_controller) return;
        // The pointer returned here is dropped at once; the picker lives on through the reference
        // that its own queued step holds.
        MediaAttachmentPicker::create(this, m_controller)->showAttachmentOptions();
    });
}

void MediaAttachmentButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::goldSplash);
        p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
    Icons::paint(p, QRectF(rect()), m_icon, 21, m_color);
}
