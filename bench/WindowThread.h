// What the benchmarks of the window's thread share: the longest stall of a
// 5 ms timer and the process's peak resident memory.
#pragma once

#include <QFile>
#include <QTimer>
#include <algorithm>
#include <chrono>

namespace WindowThread {

using Wall = std::chrono::steady_clock;

inline double msBetween(Wall::time_point a, Wall::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The high-water mark of the resident memory (VmHWM), in MiB; -1 unknown.
inline double peakResidentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return -1;
}

// Starts the high-water mark again from what is resident now, so a peak is
// measured from here and not from the books' generation; false when the
// kernel does not offer it.
inline bool resetPeakResident() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// Ticks every 5 ms on the window's thread; the largest gap since start().
class StallMeter {
  public:
    StallMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const auto now = Wall::now();
            m_longest = std::max(m_longest, msBetween(m_last, now));
            m_last = now;
        });
    }
    void start() {
        m_last = Wall::now();
        m_longest = 0;
        m_timer.start(5);
    }
    // The largest gap, counting the one still open.
    double stop() {
        m_timer.stop();
        return std::max(m_longest, msBetween(m_last, Wall::now()));
    }

  private:
    QTimer m_timer;
    Wall::time_point m_last;
    double m_longest = 0;
};

} // namespace WindowThread
