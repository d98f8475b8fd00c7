#pragma once

#include "engine/async/Clock.h"

#include <QElapsedTimer>

#include <memory>
#include <vector>

namespace kestrovin {

// Real time: QDateTime for the wall clock, QElapsedTimer for the monotonic one, and a
// precise QTimer per scheduled timer.
//
// No event loop runs once the application quits, so nothing would fire a pending timer
// or free a cancelled one any more, and a coroutine asleep on one would stay suspended
// for good. The clock therefore ends its timers itself: when the application quits, and
// again as the application object goes (for timers scheduled while the window and its
// pages were being torn down).
class SystemClock final : public Clock {
public:
    SystemClock();
    ~SystemClock() override;

    qint64 nowMs() const override;
    qint64 monotonicMs() const override;

    // Ends every timer: a pending one never fires and what its callback holds is freed
    // now, a cancelled or fired one that waits to be freed is freed now, and a sleep
    // ends at once, unslept (in the order the sleeps began). Sleepers that start new
    // timers as they end are ended too, a bounded number of rounds.
    void endTimers();
    // Timers scheduled and not yet freed.
    int liveTimerCount() const;

protected:
    TimerHandle schedule(Duration delay, Duration period, std::function<void()> callback) override;
    TimerHandle scheduleEndable(Duration delay, std::function<void()> fired, std::function<void()> ended) override;

private:
    struct Timers;
    class TimerControl;

    static std::vector<std::weak_ptr<Timers>>& watchingClocks();
    static void endTimersAsTheApplicationGoes();

    TimerHandle start(Duration delay, Duration period, std::function<void()> fired, std::function<void()> ended);
    void watchApplication();

    QElapsedTimer m_monotonic;
    std::shared_ptr<Timers> m_timers;
};

} // namespace kestrovin
