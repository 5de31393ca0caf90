// Runs CPU-heavy work (encoding a large slice) on the shared thread pool and
// resumes the awaiting coroutine on the thread that started it.
#pragma once

#include "container/Completion.h"
#include "container/JsonTape.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <openssl/crypto.h>
#include <qcoro/qcorotask.h>
#include <thread>
#include <vector>

template <typename T>
QCoro::Task<T> runInBackground(std::function<T()> work) {
    struct State {
        std::optional<T> result;
        std::exception_ptr failure;
        std::shared_ptr<Completion> done = std::make_shared<Completion>();
    };
    auto state = std::make_shared<State>();
    QObject* home = QCoreApplication::instance();
    QThreadPool::globalInstance()->start([state, work = std::move(work), home] {
        try {
            state->result.emplace(work());
        } catch (...) {
            state->failure = std::current_exception();
        }
        // Pool threads outlive the work; OpenSSL's per-thread state is freed
        // now rather than whenever the pool lets the thread go.
        OPENSSL_thread_stop();
        QMetaObject::invokeMethod(home, [state] { state->done->finish(); }, Qt::QueuedConnection);
    });
    co_await Completion::wait(state->done);
    if (state->failure) std::rethrow_exception(state->failure);
    co_return std::move(*state->result);
}

// How many threads to split CPU work over: the machine's cores, 1 to `most`.
inline std::size_t partsFor(std::size_t most) {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, most);
}

// Runs part(0) … part(parts − 1) at once, part(0) on the calling thread, and
// waits for all; then the first failure, if any, passes on.
template <typename F>
void runInParts(std::size_t parts, const F& part) {
    std::vector<std::exception_ptr> failures(parts);
    const auto run = [&](std::size_t p) {
        try {
            part(p);
        } catch (...) {
            failures[p] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t p = 1; p < parts; ++p) helpers.emplace_back(run, p);
    if (parts > 0) run(0);
    for (std::thread& helper : helpers) helper.join();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

// Drops a large value on a pool thread when this is its last owner: freeing
// a big record tree takes as long as encoding it and must not stall the
// window.
template <typename T>
void releaseInBackground(std::shared_ptr<T> value) {
    if (!value || value.use_count() != 1) return;
    QThreadPool::globalInstance()->start([value = std::move(value)]() mutable { value.reset(); });
}

inline void releaseInBackground(JsonHold value) { releaseInBackground(value.release()); }

// A shared value freed on a pool thread whichever owner lets it go last: a
// backend may hold a store's texts past the store's own release.
template <typename T>
std::shared_ptr<T> freedInBackground(T* value) {
    return std::shared_ptr<T>(value, [](T* v) {
        QThreadPool* pool = QCoreApplication::instance() ? QThreadPool::globalInstance() : nullptr;
        if (pool)
            pool->start([v] { delete v; });
        else
            delete v;
    });
}
