// The one source of "now" for the whole program. Tests install a FakeClock so
// that timers, tags and "today" can be moved by hand.
#pragma once

#include <QDateTime>
#include <cstdint>

class Clock {
public:
    virtual ~Clock() = default;
    // Microseconds since the Unix epoch (UTC).
    virtual std::int64_t nowMicros() const = 0;

    std::int64_t nowMillis() const;
    QDateTime nowLocal() const;

    // The clock in use; the system clock until another is installed.
    static const Clock& current();
    // Installs a clock (not owned); nullptr restores the system clock.
    static void install(const Clock* clock);
};

class SystemClock final : public Clock {
public:
    std::int64_t nowMicros() const override;
};
