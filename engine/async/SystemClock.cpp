#include "engine/async/SystemClock.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace kestrovin {

namespace {

class QtTimerControl final : public TimerHandle::Control {
public:
    explicit QtTimerControl(QTimer* timer)
        : m_timer(timer)
    {
    }
    void cancel() override
    {
        if (m_timer) {
            m_timer->stop();
            m_timer->deleteLater();
            m_timer = nullptr;
        }
    }
    bool isActive() const override { return m_timer && m_timer->isActive(); }

private:
    QPointer<QTimer> m_timer;
};

} // namespace

SystemClock::SystemClock()
{
    m_monotonic.start();
}

qint64 SystemClock::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 SystemClock::monotonicMs() const
{
    return m_monotonic.elapsed();
}

TimerHandle SystemClock::schedule(Duration delay, Duration period, std::function<void()> callback)
{
    auto* timer = new QTimer;
    timer->setTimerType(Qt::PreciseTimer);
    const bool once = period == Duration::zero();
    timer->setSingleShot(once);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, once, callback = std::move(callback)] {
        if (once) {
            timer->deleteLater();
            // The callback may drop the last handle; it runs from a copy.
            auto run = callback;
            run();
            return;
        }
        callback();
    });
    // QTimer counts in int milliseconds; longer waits are capped at about 24 days.
    timer->start(static_cast<int>(std::min<qint64>(delay.count(), std::numeric_limits<int>::max())));
    return TimerHandle(std::make_shared<QtTimerControl>(timer));
}

} // namespace kestrovin
