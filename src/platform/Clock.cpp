#include "platform/Clock.h"

#include <atomic>
#include <chrono>

namespace {
const SystemClock systemClock;
std::atomic<const Clock*> installedClock{nullptr};

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
} // namespace

std::int64_t Clock::nowMillis() const { return floorDiv(nowMicros(), 1000); }

QDateTime Clock::nowLocal() const { return QDateTime::fromMSecsSinceEpoch(nowMillis()); }

const Clock& Clock::current() {
    const Clock* clock = installedClock.load();
    return clock ? *clock : systemClock;
}

void Clock::install(const Clock* clock) { installedClock.store(clock); }

std::int64_t SystemClock::nowMicros() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}
