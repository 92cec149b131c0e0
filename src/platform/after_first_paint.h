#pragma once
// Work tied to the first paint of the process.
#include <QObject>
#include <functional>

class QWidget;

namespace cc {
// `run` is called with the widget at the first paint event of any widget, before that widget
// paints (the frame's window buffer exists by then, and nothing is drawn into it yet); once only.
void atFirstPaint(std::function<void(QWidget*)> run);

// Work that the first screen does not need waits until that screen has painted: `run` is called on
// the next turn of the event loop after the first paint event of any widget, or once `latestMs`
// have passed without one (a window that is never exposed must not hold the work back for good),
// whichever comes first; once only, and not at all when `context` is gone by then.
void afterFirstPaint(QObject* context, std::function<void()> run, int latestMs = -1);
}
