#include "widgets/circle_icon_button.h"

#include "pages/v2/busy_spinner.h"
#include "theme/app_colors.h"

#include <QPainter>

CircleIconButton::CircleIconButton(Icon icon, const QString& accessibleName, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_spinner(new BusySpinner(18, AppColors::gold, this))
{
    setAccessibleName(accessibleName);
    setToolTip(accessibleName);
    setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard focus where it was (in a search field, say); Tab still reaches it.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(kSize, kSize);
    m_spinner->move((kSize - 18) / 2, (kSize - 18) / 2);
    m_spinner->hide();
}

void CircleIconButton::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    update();
}

void CircleIconButton::setBusy(bool busy)
{
    m_busy = busy;
    // Without the focus first: Qt would hand it on to the next field as if by Tab, which selects that
    // field's whole text.
    if (busy && hasFocus()) clearFocus();
    // A busy button has no action: it ignores taps and keyboard presses alike.
    setEnabled(!busy);
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    m_spinner->setVisible(busy);
    update();
}

void CircleIconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = m_highlighted ? AppColors::withOpacity(AppColors::gold, 0.18) : AppColors::panel;
    if (!m_busy && isDown()) fill = fill.darker(108);
    else if (!m_busy && underMouse()) fill = fill.darker(103);
    // Reached by Tab, it shows a gold ring: Space presses a focused button.
    p.setPen(hasFocus() ? QPen(AppColors::gold, 1.5) : QPen(m_highlighted ? AppColors::gold : AppColors::hairline, 1));
    p.setBrush(fill);
    p.drawEllipse(box);
    if (!m_busy) Icons::paint(p, box, m_icon, 18, m_highlighted ? AppColors::goldDeep : AppColors::inkSoft);
}
