#pragma once
// The operator's hands on a real X server: pointer, wheel and keys are sent through the X server
// (xdotool, XTEST), so they reach the console as a person's do, through whatever lies on top, the
// focus the window really has and the clipboard other programs own. Only for suites that run under
// support/with-xvfb.sh.
#include <QPoint>
#include <QString>
#include <QStringList>

class QWidget;

namespace xhands {

// Shows a top-level window at the screen's top left, at its size, and waits until the X server has
// mapped it and given it the keyboard focus. False when that did not happen within the bound.
bool showWindow(QWidget* window, int timeoutMs = 10000);

// The pointer to a point of a widget (its own coordinates), and the buttons there.
bool moveTo(const QWidget* widget, QPoint at);
bool click(const QWidget* widget, QPoint at, int button = 1);
bool middleClick(const QWidget* widget, QPoint at);
// Wheel notches at a point: positive turns away from the operator (content moves up, as scrolling back).
bool wheel(const QWidget* widget, QPoint at, int notches);
// Presses, drags to `to` and releases: coordinates of each widget's own.
bool drag(const QWidget* fromWidget, QPoint from, const QWidget* toWidget, QPoint to);

// Keys by their X names, chorded with '+': "ctrl+v", "Home", "Page_Up", "Return".
bool key(const QString& keys);
// Types a text as key presses.
bool type(const QString& text);

// Runs xdotool with these arguments; true when it ran and succeeded.
bool xdotool(const QStringList& arguments);

} // namespace xhands
