#pragma once
// Work that the first screen does not need waits until that screen has painted: `run` is called on
// the next turn of the event loop after the first paint event of any widget, or once `latestMs`
// have passed without one (a window that is never exposed must not hold the work back for good),
// whichever comes first; once only, and not at all when `context` is gone by then.
#include <QObject>
#include <functional>

namespace cc {
void afterFirstPaint(QObject* context, std::function<void()> run, int latestMs = -1);
}
