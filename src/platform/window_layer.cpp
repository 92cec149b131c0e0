/*
 * Stretches a child widget over its window, following each resize through an event filter on that
 * window.
 */
#include "platform/window_layer.h"

#include <QEvent>

QWidget* WindowLayer::hostWindow(QWidget* widget)
{
    if (!widget) return nullptr;
    QWidget* window = widget->window();
    // Climbs one owner at a time, so a pop-up opened from a dialog ends at the dialog's own parent
    // window.
    while (window->parentWidget()
           && (window->windowType() == Qt::Dialog || window->windowType() == Qt::Popup
               || window->windowType() == Qt::Sheet || window->windowType() == Qt::Tool)) {
        window = window->parentWidget()->window();
    }
    return window;
}

WindowLayer::WindowLayer(QWidget* window) : QWidget(window)
{
    setGeometry(window->rect());
    window->installEventFilter(this);
}

bool WindowLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        // The geometry is set first, so windowResized() already sees the new size.
        setGeometry(parentWidget()->rect());
        windowResized();
    }
    return QWidget::eventFilter(watched, event);
}
