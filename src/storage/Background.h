// Runs CPU-heavy work (encoding a large slice) on the shared thread pool and
// resumes the awaiting coroutine on the thread that started it.
#pragma once

#include "container/Completion.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <openssl/crypto.h>
#include <qcoro/qcorotask.h>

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

// Drops a large value on a pool thread when this is its last owner: freeing
// a big record tree takes as long as encoding it and must not stall the
// window.
template <typename T>
void releaseInBackground(std::shared_ptr<T> value) {
    if (!value || value.use_count() != 1) return;
    QThreadPool::globalInstance()->start([value = std::move(value)]() mutable { value.reset(); });
}
