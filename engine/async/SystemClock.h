#pragma once

#include "engine/async/Clock.h"

#include <QElapsedTimer>

namespace kestrovin {

// Real time: QDateTime for the wall clock, QElapsedTimer for the monotonic one, and a
// precise QTimer per scheduled timer.
class SystemClock final : public Clock {
public:
    SystemClock();
    qint64 nowMs() const override;
    qint64 monotonicMs() const override;

protected:
    TimerHandle schedule(Duration delay, Duration period, std::function<void()> callback) override;

private:
    QElapsedTimer m_monotonic;
};

} // namespace kestrovin
