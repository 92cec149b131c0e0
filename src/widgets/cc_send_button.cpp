#include "widgets/cc_send_button.h"

#include "pages/v2/busy_spinner.h"
#include "theme/app_colors.h"
#include "theme/icons.h"

#include <QLinearGradient>
#include <QPainter>

CCSendButton::CCSendButton(QWidget* parent) : QAbstractButton(parent)
{
    setFixedSize(edge, edge);
    setAccessibleName(QStringLiteral("Send"));
    setCursor(Qt::PointingHandCursor);
    m_spinner = new BusySpinner(18, AppColors::onGold, this);
    m_spinner->setGeometry(14, 14, 18, 18);
    m_spinner->hide();
    setEnabled(false);
}

void CCSendButton::set(bool active, bool sending)
{
    m_active = active && !sending;
    m_spinner->setVisible(sending);
    setEnabled(m_active);
    update();
}

void CCSendButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const bool gold = m_active || m_spinner->isVisible();
    if (gold) {
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, AppColors::goldLight);
        g.setColorAt(1, AppColors::gold);
        p.setPen(QPen(AppColors::goldSplash, 1));
        p.setBrush(g);
    } else {
        p.setPen(QPen(AppColors::hairline, 1));
        p.setBrush(AppColors::panel);
    }
    p.drawEllipse(r);
    if (!m_spinner->isVisible()) Icons::paint(p, r, Icon::send, 18, gold ? AppColors::onGold : AppColors::faint);
}
