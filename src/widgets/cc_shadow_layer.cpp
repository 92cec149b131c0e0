/*
 * Keeps a sibling widget under a control and lets the control's callback paint there, past the
 * control's edges. Events filtered from the control lead to follow(), which sets parent, geometry,
 * stacking and visibility in turn; paintEvent then shifts the painter to the control's origin.
 */
#include "widgets/cc_shadow_layer.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

CCShadowLayer::CCShadowLayer(QWidget* control, qreal reach, Painter paint)
    : QWidget(control->parentWidget()), m_control(control), m_reach(reach), m_paint(std::move(paint))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    control->installEventFilter(this);
    // The layer is a child of the control's parent, not of the control, so it would otherwise
    // outlive it.
    connect(control, &QObject::destroyed, this, &QObject::deleteLater);
    follow();
}

CCShadowLayer* CCShadowLayer::attach(QWidget* control, qreal reach, Painter paint)
{
    return new CCShadowLayer(control, reach, std::move(paint));
}

void CCShadowLayer::setReach(qreal reach)
{
    if (reach == m_reach) return;
    m_reach = reach;
    follow();
}

void CCShadowLayer::follow()
{
    if (!m_control) return;
    QWidget* parent = m_control->parentWidget();
    if (parentWidget() != parent) setParent(parent);  // never a window of its own: hidden without a parent
    if (!parent) {
        hide();
        return;
    }
    // Rounded up so that a fractional reach is not cut off: 12.3 gives a margin of 13.
    const int margin = int(std::ceil(m_reach));
    const QRect wanted = m_control->geometry().adjusted(-margin, -margin, margin, margin);
    // Qt repaints what a new geometry, a restacking or a show exposes: a move or resize that leaves
    // the layer where it stands paints nothing again.
    if (wanted != geometry()) setGeometry(wanted);
    // stackUnder works only between siblings, so the parent has to be settled first.
    stackUnder(m_control);
    // isVisibleTo ignores whether the parent itself is shown yet. It also brings the layer back
    // after setParent, which hides a widget.
    setVisible(m_control->isVisibleTo(parent));
}

bool CCShadowLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_control) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::ZOrderChange:
            follow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CCShadowLayer::paintEvent(QPaintEvent*)
{
    if (!m_control || !m_paint) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(m_control->geometry().topLeft() - geometry().topLeft());
    m_paint(p);
}
