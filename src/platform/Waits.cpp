#include "platform/Waits.h"

#include <atomic>
#include <qcoro/qcorotimer.h>

namespace {
SystemWaits systemWaits;
std::atomic<Waits*> installedWaits{nullptr};
} // namespace

Waits& Waits::current() {
    Waits* waits = installedWaits.load();
    return waits ? *waits : systemWaits;
}

void Waits::install(Waits* waits) { installedWaits.store(waits); }

QCoro::Task<void> SystemWaits::pause(std::chrono::milliseconds duration) { co_await QCoro::sleepFor(duration); }
