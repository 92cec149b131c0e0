#pragma once
// The pointer through the X server (XTEST), as a person's hand moves it: the benchmark's figures
// under xcb take a click or a wheel step from the moment it is injected, and the event reaches the
// window as it does on a desktop, through the X server and Qt's own reading of it.
#include <QPoint>

class QWidget;

namespace XInput {

// Whether the X server of DISPLAY takes injected input; connects on the first call.
bool available();
// Puts a top-level window above the others. Sent on the connection that injects, so that the server
// has restacked before any input that follows reaches a window.
bool raise(const QWidget* window);
// The pointer to a point of `widget` (its own coordinates); button presses and releases there.
// Each returns once the requests have left for the server.
bool moveTo(const QWidget* widget, QPoint at);
bool press(int button);
bool release(int button);
// A press and release of a button where the pointer is: 1 a left click, 4 and 5 a wheel notch away
// from and towards the operator.
bool click(int button);

}  // namespace XInput
