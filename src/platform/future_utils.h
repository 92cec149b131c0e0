#pragma once
// Small helpers for the project's asynchrony: every operation returns a QFuture fulfilled on the
// UI event loop, and callers continue with .then(context, ...).
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <memory>
#include <utility>

namespace cc {

// A promise that can be copied into several callbacks; the first resolve wins.
template <class T>
class Deferred {
public:
    Deferred() : m_state(std::make_shared<State>()) { m_state->promise.start(); }

    QFuture<T> future() const { return m_state->promise.future(); }
    bool isResolved() const { return m_state->done; }

    void resolve(T value) const
    {
        if (m_state->done) return;
        m_state->done = true;
        m_state->promise.addResult(std::move(value));
        m_state->promise.finish();
    }

private:
    struct State {
        QPromise<T> promise;
        bool done = false;
    };
    std::shared_ptr<State> m_state;
};

template <>
class Deferred<void> {
public:
    Deferred() : m_state(std::make_shared<State>()) { m_state->promise.start(); }
    QFuture<void> future() const { return m_state->promise.future(); }
    bool isResolved() const { return m_state->done; }
    void resolve() const
    {
        if (m_state->done) return;
        m_state->done = true;
        m_state->promise.finish();
    }

private:
    struct State {
        QPromise<void> promise;
        bool done = false;
    };
    std::shared_ptr<State> m_state;
};

template <class T>
QFuture<T> readyFuture(T value)
{
    Deferred<T> d;
    d.resolve(std::move(value));
    return d.future();
}

inline QFuture<void> readyFuture()
{
    Deferred<void> d;
    d.resolve();
    return d.future();
}

// Runs fn(result) once the future has a result, on the thread that fulfils it (the UI thread).
// Unlike QFuture::then without a context, a void continuation needs no result.
template <class T, class F>
void onResult(QFuture<T> future, F&& fn)
{
    future.then([fn = std::forward<F>(fn)](QFuture<T> f) mutable {
        if constexpr (std::is_void_v<T>) {
            fn();
        } else {
            fn(f.result());
        }
    });
}

// Maps a future's result; the mapping runs synchronously when the source resolves.
template <class T, class F>
auto mapFuture(QFuture<T> future, F&& fn) -> QFuture<std::invoke_result_t<F, T>>
{
    using R = std::invoke_result_t<F, T>;
    Deferred<R> d;
    onResult(future, [d, fn = std::forward<F>(fn)](T value) mutable { d.resolve(fn(std::move(value))); });
    return d.future();
}

// Runs fn(future) once the future has finished (with a result, a failure or cancelled), but only
// while `context` still exists. QFuture::then(context, ...) of Qt 6.4 asserts when the context is
// gone before the future finishes, so screens that may close first continue through this.
template <class T, class F>
void whenDone(QFuture<T> future, QObject* context, F&& fn)
{
    struct Once {
        QPointer<QObject> guard;
        std::decay_t<F> fn;
        bool done = false;
        void run(QFuture<T> f)
        {
            if (done) return;
            done = true;
            if (guard) fn(f);
        }
    };
    auto once = std::make_shared<Once>(Once{QPointer<QObject>(context), std::forward<F>(fn)});
    future.then([once](QFuture<T> f) { once->run(f); }).onCanceled([once, future] { once->run(future); });
}

} // namespace cc
