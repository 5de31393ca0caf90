// Pauses of long-running jobs (between retries, while waiting for a server),
// behind one seam so tests can step them instead of sleeping. The time itself
// comes from Clock; a test double may move a FakeClock by each pause.
#pragma once

#include <chrono>
#include <qcoro/qcorotask.h>

class Waits {
public:
    virtual ~Waits() = default;
    // Resumes on the calling thread's event loop after the pause.
    virtual QCoro::Task<void> pause(std::chrono::milliseconds duration) = 0;

    static Waits& current();
    // Installs waits (not owned); nullptr restores the real ones.
    static void install(Waits* waits);
};

// Real pauses on the event loop's timer.
class SystemWaits final : public Waits {
public:
    QCoro::Task<void> pause(std::chrono::milliseconds duration) override;
};
