// Pauses that a test steps by hand. By default each pause is recorded, moves
// the given FakeClock (if any) by its length and ends at once, so a 120 s wait
// runs through without sleeping. With hold(true) pauses stay pending until the
// test calls release() (one) or releaseAll(). Installs itself while alive.
#pragma once

#include "platform/Waits.h"
#include "platform/testing/FakeClock.h"

#include <QList>
#include <chrono>
#include <qcoro/qcorotimer.h>

class SteppedWaits final : public Waits {
public:
    explicit SteppedWaits(FakeClock* clock = nullptr) : m_clock(clock) { Waits::install(this); }
    ~SteppedWaits() override { Waits::install(nullptr); }
    SteppedWaits(const SteppedWaits&) = delete;
    SteppedWaits& operator=(const SteppedWaits&) = delete;

    QCoro::Task<void> pause(std::chrono::milliseconds duration) override {
        pauses << duration;
        if (m_hold) {
            ++m_pending;
            const int ticket = m_issued++;
            // Polls the event loop briefly: the test's release() lets it go.
            while (ticket >= m_released) co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            --m_pending;
        }
        if (m_clock) m_clock->advanceMillis(duration.count());
        co_return;
    }

    void hold(bool on) {
        m_hold = on;
        if (!on) releaseAll();
    }
    void release() { ++m_released; }
    void releaseAll() { m_released = m_issued; }
    int pending() const { return m_pending; }

    // Every pause asked for, in order.
    QList<std::chrono::milliseconds> pauses;

private:
    FakeClock* m_clock;
    bool m_hold = false;
    int m_pending = 0;
    int m_issued = 0;
    int m_released = 0;
};
