#pragma once
// Waiting for a future in a test while the event loop runs, with a bound on the wait.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QThread>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace testutil {

// The sanitizer build runs the console several times slower: its suites stretch every bound by
// CC_TEST_WAIT_SCALE (a whole number, 1 when unset).
inline int scaledBound(int ms)
{
    static const int scale = std::max(1, qEnvironmentVariableIntValue("CC_TEST_WAIT_SCALE"));
    return ms * scale;
}

// Spins the event loop until the condition holds or the time is up; gives the condition's value.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(scaledBound(timeoutMs));
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

// Runs the event loop for a while (lets queued work happen).
inline void spin(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

template <class T>
T await(QFuture<T> future, int timeoutMs = 5000)
{
    const bool done = waitFor([&] { return future.isFinished(); }, timeoutMs);
    EXPECT_TRUE(done) << "future did not finish in " << timeoutMs << " ms";
    if (!done || future.resultCount() == 0) return T{};
    return future.result();
}

inline void await(QFuture<void> future, int timeoutMs = 5000)
{
    const bool done = waitFor([&] { return future.isFinished(); }, timeoutMs);
    EXPECT_TRUE(done) << "future did not finish in " << timeoutMs << " ms";
}

} // namespace testutil
