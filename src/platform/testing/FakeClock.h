// A clock that stands still until a test moves it; installs itself while alive.
#pragma once

#include "platform/Clock.h"

#include <QDateTime>
#include <atomic>

class FakeClock final : public Clock {
public:
    explicit FakeClock(std::int64_t micros = 0) : m_micros(micros) { Clock::install(this); }
    explicit FakeClock(const QDateTime& at) : FakeClock(at.toMSecsSinceEpoch() * 1000) {}
    ~FakeClock() override { Clock::install(nullptr); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    std::int64_t nowMicros() const override { return m_micros.load(); }
    void setMicros(std::int64_t micros) { m_micros.store(micros); }
    void set(const QDateTime& at) { setMicros(at.toMSecsSinceEpoch() * 1000); }
    void advanceMillis(std::int64_t millis) { m_micros.fetch_add(millis * 1000); }

private:
    std::atomic<std::int64_t> m_micros;
};
