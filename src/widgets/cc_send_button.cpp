#include "widgets/cc_send_button.h"

#include "pages/v2/busy_spinner.h"
#include "theme/app_colors.h"
#include "theme/icons.h"
#include "widgets/cc_paint.h"

#include <QLinearGradient>
#include <QPainter>

CCSendButton::CCSendButton(QWidget* parent) : QAbstractButton(parent)
{
    setFixedSize(edge, edge);
    setAccessibleName(QStringLiteral("Send"));
    setCursor(Qt::PointingHandCursor);
    // A click leaves the keys with the message field: the button turns inactive as it sends, and
    // a focused widget that is disabled hands the focus on to whatever comes next.
    setFocusPolicy(Qt::TabFocus);
    m_spinner = new BusySpinner(18, AppColors::onGold, this);
    m_spinner->setGeometry(14, 14, 18, 18);
    m_spinner->hide();
    setEnabled(false);
}

void CCSendButton::set(bool active, bool sending)
{
    // Set again on every key and every live change of the thread: only a new state repaints.
    const bool now = active && !sending;
    if (now == m_active && sending == m_spinner->isVisibleTo(this)) return;
    m_active = now;
    m_spinner->setVisible(sending);
    setEnabled(m_active);
    update();
}

void CCSendButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool gold = m_active || m_spinner->isVisible();
    const bool glyph = !m_spinner->isVisible();
    // From a picture per look: the composer around it repaints with every key typed.
    CCPaint::picture(p, QRectF(rect()), QStringLiteral("sendButton:%1:%2").arg(gold).arg(glyph),
                     [gold, glyph](QPainter& q, const QRectF& box) {
                         q.setRenderHint(QPainter::Antialiasing);
                         const QRectF r = box.adjusted(1, 1, -1, -1);
                         if (gold) {
                             QLinearGradient g(r.topLeft(), r.bottomRight());
                             g.setColorAt(0, AppColors::goldLight);
                             g.setColorAt(1, AppColors::gold);
                             q.setPen(QPen(AppColors::goldSplash, 1));
                             q.setBrush(g);
                         } else {
                             q.setPen(QPen(AppColors::hairline, 1));
                             q.setBrush(AppColors::panel);
                         }
                         q.drawEllipse(r);
                         if (glyph) Icons::paint(q, r, Icon::send, 18, gold ? AppColors::onGold : AppColors::faint);
                     });
}
