#pragma once
// The layer under a dialog or a bottom sheet: it covers the host window, dims it, and takes every
// click and key meant for the screen below. A click on it, or Esc, asks to dismiss; whether that
// closes anything is the owner's rule.
#include "platform/window_layer.h"

#include <QColor>

class ModalBarrier : public WindowLayer {
    Q_OBJECT
public:
    // Covers widget's host window (WindowLayer::hostWindow).
    explicit ModalBarrier(QWidget* widget, QColor color = defaultColor());
    static QColor defaultColor() { return QColor(0, 0, 0, 0x8A); }

signals:
    // A click on the barrier itself (outside what it carries).
    void outsideClicked();
    void escapePressed();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};
