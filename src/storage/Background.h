// Runs CPU-heavy work (encoding a large slice) on the shared thread pool and
// resumes the awaiting coroutine on the thread that started it.
#pragma once

#include "container/Completion.h"
#include "container/JsonTape.h"
#include "platform/ThreadParts.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <openssl/crypto.h>
#include <qcoro/qcorotask.h>

// Work started on the pool at once and awaited later (`waitFor`), so that
// several pieces run beside what the starting thread does meanwhile.
template <typename T> struct PoolJob {
    std::optional<T> result;
    std::exception_ptr failure;
    std::shared_ptr<Completion> done = std::make_shared<Completion>();
};

template <typename T> std::shared_ptr<PoolJob<T>> startOnPool(std::function<T()> work) {
    auto job = std::make_shared<PoolJob<T>>();
    QObject* home = QCoreApplication::instance();
    QThreadPool::globalInstance()->start([job, work = std::move(work), home] {
        try {
            job->result.emplace(work());
        } catch (...) {
            job->failure = std::current_exception();
        }
        // Pool threads outlive the work; OpenSSL's per-thread state is freed
        // now rather than whenever the pool lets the thread go.
        OPENSSL_thread_stop();
        QMetaObject::invokeMethod(home, [job] { job->done->finish(); }, Qt::QueuedConnection);
    });
    return job;
}

// The result of a job started by startOnPool, or its failure.
template <typename T> QCoro::Task<T> waitFor(std::shared_ptr<PoolJob<T>> job) {
    co_await Completion::wait(job->done);
    if (job->failure) std::rethrow_exception(job->failure);
    co_return std::move(*job->result);
}

template <typename T>
QCoro::Task<T> runInBackground(std::function<T()> work) {
    co_return co_await waitFor(startOnPool(std::move(work)));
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
