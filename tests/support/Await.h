// Runs a task to its end on a nested event loop. QCoro::waitFor never returns
// when the task throws, so the failure is caught inside and thrown again here.
#pragma once

#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>
#include <type_traits>
#include <utility>

inline void await(QCoro::Task<void>&& task) {
    std::exception_ptr error;
    QCoro::waitFor([](QCoro::Task<void> t, std::exception_ptr* failure) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            *failure = std::current_exception();
        }
    }(std::move(task), &error));
    if (error) std::rethrow_exception(error);
}

// The task's result; T need not be default-constructible, unlike with waitFor.
template <typename T>
    requires(!std::is_void_v<T>)
T await(QCoro::Task<T>&& task) {
    std::optional<T> result;
    await([](QCoro::Task<T> t, std::optional<T>* out) -> QCoro::Task<void> {
        out->emplace(co_await std::move(t));
    }(std::move(task), &result));
    return std::move(*result);
}

// The exception a task ended with; null when it finished.
template <typename T>
std::exception_ptr failureOf(QCoro::Task<T>&& task) {
    try {
        await(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Whether `failure` holds an E.
template <typename E>
bool is(std::exception_ptr failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const E&) {
        return true;
    } catch (...) {
    }
    return false;
}
