#include "platform/modal_barrier.h"

#include <QKeyEvent>
#include <QPainter>

ModalBarrier::ModalBarrier(QWidget* widget, QColor color)
    : WindowLayer(WindowLayer::hostWindow(widget)), m_color(color)
{
    setObjectName(QStringLiteral("modalBarrier"));
    // Given the focus by hand (on show, on a press on the barrier itself), never by Qt's click
    // focus: a sheet's panel lies on it, and a press on the panel or a disabled control there must
    // leave the keys in the sheet's field.
    setFocusPolicy(Qt::NoFocus);
    // Made last, it lies above the window's content; the overlay host alone goes above it, so a
    // snack bar stays in sight over a dialog's or a sheet's barrier.
}

bool ModalBarrier::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        setFocus(Qt::MouseFocusReason);
        emit outsideClicked();
        return true;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return true;
    case QEvent::KeyPress:
        // Tab included: focus must not wander to the screen below.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) emit escapePressed();
        return true;
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        event->accept();
        return true;
    default:
        return WindowLayer::event(event);
    }
}

void ModalBarrier::paintEvent(QPaintEvent*)
{
    if (m_color.alpha() == 0) return;
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
}
