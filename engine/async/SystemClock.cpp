#include "engine/async/SystemClock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrovin {

// Every QTimer of one clock that has not been freed yet, pending or not.
struct SystemClock::Timers {
    struct Entry {
        quint64 order = 0;
        // Runs instead of the callback when the clock ends a pending timer early.
        std::function<void()> ended;
        // Neither fired (a one-shot timer), cancelled nor ended.
        bool pending = true;
        // Its callback runs now: it is freed once that has returned.
        bool firing = false;
    };

    // Sleepers that start new sleeps as they end are followed this many rounds.
    static constexpr int endingRounds = 8;

    std::unordered_map<QTimer*, Entry> live;
    quint64 nextOrder = 0;
    QPointer<QCoreApplication> watched;

    Entry* find(QTimer* timer)
    {
        const auto found = live.find(timer);
        return found == live.end() ? nullptr : &found->second;
    }

    // Stops a timer for good and frees it now, or once its own callback has returned.
    void retire(QTimer* timer)
    {
        Entry* entry = find(timer);
        if (!entry)
            return;
        timer->stop();
        entry->pending = false;
        // Destroyed last: what it holds may cancel other timers.
        const std::function<void()> ended = std::exchange(entry->ended, nullptr);
        if (!entry->firing)
            delete timer;
    }

    void endAll()
    {
        for (int round = 0; round < endingRounds && !live.empty(); ++round) {
            std::vector<std::pair<quint64, std::function<void()>>> ending;
            std::vector<QPointer<QTimer>> freeing;
            for (auto& [timer, entry] : live) {
                timer->stop();
                if (entry.pending && entry.ended)
                    ending.emplace_back(entry.order, std::exchange(entry.ended, nullptr));
                entry.ended = nullptr;
                entry.pending = false;
                if (!entry.firing)
                    freeing.emplace_back(timer);
            }
            if (ending.empty() && freeing.empty())
                return;
            // Freeing a timer frees its callback, whose captures may cancel other timers.
            for (const QPointer<QTimer>& timer : freeing)
                delete timer.data();
            std::sort(ending.begin(), ending.end(),
                      [](const auto& left, const auto& right) { return left.first < right.first; });
            for (auto& [order, end] : ending)
                end();
        }
    }
};

// The clocks whose timers end as the current application object goes.
std::vector<std::weak_ptr<SystemClock::Timers>>& SystemClock::watchingClocks()
{
    static std::vector<std::weak_ptr<Timers>> clocks;
    return clocks;
}

class SystemClock::TimerControl final : public TimerHandle::Control {
public:
    TimerControl(QTimer* timer, std::weak_ptr<Timers> timers)
        : m_timer(timer)
        , m_timers(std::move(timers))
    {
    }
    void cancel() override
    {
        const QPointer<QTimer> timer = std::exchange(m_timer, nullptr);
        if (const std::shared_ptr<Timers> timers = m_timers.lock(); timers && timer)
            timers->retire(timer);
    }
    bool isActive() const override { return m_timer && m_timer->isActive(); }

private:
    QPointer<QTimer> m_timer;
    std::weak_ptr<Timers> m_timers;
};

SystemClock::SystemClock()
    : m_timers(std::make_shared<Timers>())
{
    m_monotonic.start();
}

SystemClock::~SystemClock() = default;

qint64 SystemClock::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 SystemClock::monotonicMs() const
{
    return m_monotonic.elapsed();
}

void SystemClock::endTimers()
{
    // Kept alive while the sleepers it ends run.
    const std::shared_ptr<Timers> timers = m_timers;
    timers->endAll();
}

int SystemClock::liveTimerCount() const
{
    return static_cast<int>(m_timers->live.size());
}

TimerHandle SystemClock::schedule(Duration delay, Duration period, std::function<void()> callback)
{
    return start(delay, period, std::move(callback), nullptr);
}

TimerHandle SystemClock::scheduleEndable(Duration delay, std::function<void()> fired, std::function<void()> ended)
{
    return start(delay, Duration::zero(), std::move(fired), std::move(ended));
}

TimerHandle SystemClock::start(Duration delay, Duration period, std::function<void()> fired,
                               std::function<void()> ended)
{
    watchApplication();
    auto* timer = new QTimer;
    timer->setTimerType(Qt::PreciseTimer);
    const bool once = period == Duration::zero();
    timer->setSingleShot(once);
    Timers::Entry& entry = m_timers->live[timer];
    entry.order = m_timers->nextOrder++;
    entry.ended = std::move(ended);
    const std::weak_ptr<Timers> timers = m_timers;
    QObject::connect(timer, &QObject::destroyed, [timers, timer] {
        if (const std::shared_ptr<Timers> alive = timers.lock())
            alive->live.erase(timer);
    });
    QObject::connect(timer, &QTimer::timeout, timer, [timers, timer, once, callback = std::move(fired)] {
        const std::shared_ptr<Timers> alive = timers.lock();
        Timers::Entry* firing = alive ? alive->find(timer) : nullptr;
        if (!firing || !firing->pending)
            return;
        firing->firing = true;
        std::function<void()> ended;
        if (once) {
            firing->pending = false;
            ended = std::exchange(firing->ended, nullptr);
        }
        // The callback may drop the last handle or cancel this timer; it runs from a copy.
        auto run = callback;
        run();
        firing = alive->find(timer);
        if (!firing)
            return;
        firing->firing = false;
        if (!firing->pending)
            timer->deleteLater();
    });
    // QTimer counts in int milliseconds; longer waits are capped at about 24 days.
    timer->start(static_cast<int>(std::min<qint64>(delay.count(), std::numeric_limits<int>::max())));
    return TimerHandle(std::make_shared<TimerControl>(timer, m_timers));
}

void SystemClock::watchApplication()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || m_timers->watched == application)
        return;
    m_timers->watched = application;
    const std::weak_ptr<Timers> timers = m_timers;
    QObject::connect(application, &QCoreApplication::aboutToQuit, application, [timers] {
        if (const std::shared_ptr<Timers> alive = timers.lock())
            alive->endAll();
    });
    std::vector<std::weak_ptr<Timers>>& clocks = watchingClocks();
    if (clocks.empty())
        qAddPostRoutine(&SystemClock::endTimersAsTheApplicationGoes);
    clocks.push_back(timers);
}

void SystemClock::endTimersAsTheApplicationGoes()
{
    // Post routines run once per application object; the next one is watched anew.
    const std::vector<std::weak_ptr<Timers>> clocks = std::exchange(watchingClocks(), {});
    for (const std::weak_ptr<Timers>& clock : clocks) {
        if (const std::shared_ptr<Timers> alive = clock.lock()) {
            alive->watched = nullptr;
            alive->endAll();
        }
    }
}

} // namespace kestrovin
