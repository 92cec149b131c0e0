#pragma once
// A child widget that covers a whole window and follows its size: the base of the overlay host
// (snack bars), the modal barrier of dialogs and bottom sheets.
#include <QWidget>

class WindowLayer : public QWidget {
    Q_OBJECT
public:
    // The window that hosts overlays for a widget: its own window, or, for a dialog or pop-up,
    // the window that dialog belongs to (a snack bar shown from a dialog lands on the main window).
    static QWidget* hostWindow(QWidget* widget);

protected:
    explicit WindowLayer(QWidget* window);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Called after the window was resized and the layer with it.
    virtual void windowResized() {}
};
