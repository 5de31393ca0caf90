// Resumes a coroutine on the first of the signals it listens to, or after a
// limit. A signal that came while nobody waited is kept for the next wait.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

class SignalWake {
public:
    SignalWake() { m_timer.setSingleShot(true); }
    template <typename Sender, typename Signal>
    void on(const Sender* sender, Signal signal) {
        QObject::connect(sender, signal, &m_timer, [this] {
            m_poked = true;
            m_timer.start(0);
        });
    }
    // True when a signal came, false when the limit passed first.
    QCoro::Task<bool> wait(std::chrono::milliseconds limit) {
        if (!m_poked) {
            m_timer.start(limit);
            co_await m_timer; // not the signal awaiter: its private tag trips the sanitizer
        }
        const bool poked = m_poked;
        m_poked = false;
        co_return poked;
    }

private:
    QTimer m_timer;
    bool m_poked = false;
};
