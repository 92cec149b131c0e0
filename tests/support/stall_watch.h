#pragma once
// How long the UI thread went without returning to its event loop while something ran.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <time.h>

#include <algorithm>

namespace testutil {

inline qint64 cpuNs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}
inline qint64 threadCpuNs() { return cpuNs(CLOCK_THREAD_CPUTIME_ID); }
inline qint64 processCpuNs() { return cpuNs(CLOCK_PROCESS_CPUTIME_ID); }

// The longest gap between two turns of the event loop while it runs, in the UI thread's own CPU
// time (what the console spent without returning to the loop; a loaded machine that merely
// schedules the process late does not count) and in wall time (printed, for the record).
// `everyMs` is how often it looks: the finer, the more it costs the process it watches.
class StallWatch : public QObject {
public:
    explicit StallWatch(int everyMs = 2)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(everyMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 cpu = threadCpuNs();
            if (m_clock.isValid()) {
                m_longestWall = std::max(m_longestWall, m_clock.restart());
                m_longestCpu = std::max(m_longestCpu, (cpu - m_cpu) / 1000000);
                ++m_turns;
            } else {
                m_clock.start();
            }
            m_cpu = cpu;
        });
    }
    void start()
    {
        m_clock.invalidate();
        m_longestWall = m_longestCpu = 0;
        m_turns = 0;
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    qint64 longestCpuMs() const { return m_longestCpu; }
    qint64 longestWallMs() const { return m_longestWall; }
    // How many gaps were measured (the timer fired this many times after its first).
    int turns() const { return m_turns; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_cpu = 0;
    qint64 m_longestWall = 0;
    qint64 m_longestCpu = 0;
    int m_turns = 0;
};

} // namespace testutil
