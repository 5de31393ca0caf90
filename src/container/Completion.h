// A one-shot completion that one coroutine can co_await: finished with
// nothing (success) or with an error text, which the awaiter receives as a
// StorageSaveError. Lives on one thread; the waiter resumes inside finish().
#pragma once

#include <QString>
#include <coroutine>
#include <memory>
#include <optional>
#include <stdexcept>

// A save that did not reach the disk; carries the worker's reason.
class StorageSaveError : public std::runtime_error {
public:
    explicit StorageSaveError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

class Completion {
public:
    bool done() const { return m_result.has_value(); }
    void finish(std::optional<QString> error = std::nullopt) {
        if (m_result) return;
        m_result = std::move(error);
        if (m_waiter) std::exchange(m_waiter, {}).resume();
    }

    struct Awaiter;
    // co_await Completion::wait(c)
    static Awaiter wait(std::shared_ptr<Completion> c);

    struct Awaiter {
        std::shared_ptr<Completion> self;
        bool await_ready() const noexcept { return self->done(); }
        void await_suspend(std::coroutine_handle<> h) noexcept { self->m_waiter = h; }
        void await_resume() const {
            if (*self->m_result) throw StorageSaveError(**self->m_result);
        }
    };

private:
    std::optional<std::optional<QString>> m_result;
    std::coroutine_handle<> m_waiter;
};


inline Completion::Awaiter Completion::wait(std::shared_ptr<Completion> c) { return Awaiter{std::move(c)}; }
