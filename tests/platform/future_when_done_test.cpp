// whenDone: a continuation that runs only while its context exists, for results, failures and
// cancellations alike.
#include "platform/future_utils.h"

#include <QObject>
#include <QPromise>
#include <gtest/gtest.h>
#include <memory>

TEST(WhenDone, RunsForResultFailureAndCancelButNotForAGoneContext)
{
    QObject context;
    int calls = 0;

    cc::Deferred<int> result;
    cc::whenDone(result.future(), &context, [&](const QFuture<int>& f) { calls += f.result(); });
    result.resolve(5);
    EXPECT_EQ(calls, 5);

    QPromise<void> failing;
    failing.start();
    bool failed = false;
    cc::whenDone(failing.future(), &context, [&](QFuture<void> f) {
        try {
            f.waitForFinished();
        } catch (const std::runtime_error&) {
            failed = true;
        }
    });
    failing.setException(std::make_exception_ptr(std::runtime_error("x")));
    failing.finish();
    EXPECT_TRUE(failed);

    auto cancelled = std::make_unique<QPromise<void>>();
    cancelled->start();
    bool sawCancel = false;
    cc::whenDone(cancelled->future(), &context, [&](const QFuture<void>& f) { sawCancel = f.isCanceled(); });
    cancelled.reset();  // a promise dropped unfinished cancels its future
    EXPECT_TRUE(sawCancel);

    auto gone = std::make_unique<QObject>();
    cc::Deferred<void> late;
    bool ran = false;
    cc::whenDone(late.future(), gone.get(), [&](const QFuture<void>&) { ran = true; });
    gone.reset();
    late.resolve();  // must neither run nor assert
    EXPECT_FALSE(ran);
}
