/*
 * Runs the repeating look of a RunningGamePoll on the UI thread. Each look copies the reader and
 * process list out of the poll and awaits detectRunningAppId. If the poll is still alive and not
 * stopped, finishLook smooths the result, logs changes, hands the value to the listener and
 * schedules the next look. Only a weak_ptr is held across the await, so stopping or dropping the
 * poll ends the cycle without a call to the listener.
 */
#include "app/steam/local/RunningGamePoll.h"

#include "app/core/AppLog.h"
#include "app/steam/local/RunningGameDetection.h"
#include "app/steam/local/SteamInstallationReader.h"
#include "engine/async/Clock.h"
#include "engine/platform/ProcessList.h"

#include <QDateTime>

#include <chrono>

namespace kestrovin {

namespace {

// Counted from when the previous value was handed on, not from when that look began, so a slow
// look stretches the cycle.
constexpr auto pollPeriod = std::chrono::seconds(4);
constexpr qint64 slowLookMs = 1000;

QString appIdText(const std::optional<int>& appId)
{
    return appId ? QString::number(*appId) : QStringLiteral("null");
}

} // namespace

RunningGamePoll::RunningGamePoll(std::shared_ptr<SteamInstallationReader> reader,
                                 std::shared_ptr<RunningGamePollState> state,
                                 std::shared_ptr<const ProcessList> processes, Listener onValue)
    : m_reader(std::move(reader))
    , m_state(std::move(state))
    , m_processes(std::move(processes))
    , m_onValue(std::move(onValue))
{
}

void RunningGamePoll::start()
{
    // If no shared_ptr owns this poll, the weak_ptr is empty and look returns at once.
    look(weak_from_this());
}

void RunningGamePoll::stop()
{
    m_stopped = true;
    // Cancelling the wait stops a scheduled look; a look that is already awaiting detection finds
    // m_stopped when it resumes and hands nothing on.
    m_wait.cancel();
}

QCoro::Task<> RunningGamePoll::look(std::weak_ptr<RunningGamePoll> weak)
{
    std::shared_ptr<SteamInstallationReader> reader;
    std::shared_ptr<const ProcessList> processes;
    {
        // Not held across the await: dropping the poll must end it at once.
        const auto self = weak.lock();
        if (!self || self->m_stopped)
            co_return;
        reader = self->m_reader;
        processes = self->m_processes;
    }
    // Monotonic time, so changes to the wall clock do not distort the measured duration.
    const qint64 startedMs = Clock::current().monotonicMs();
    auto detect = detectRunningAppId(std::move(reader), std::move(processes));
    const std::optional<int> raw = co_await std::move(detect);
    const qint64 tookMs = Clock::current().monotonicMs() - startedMs;

    // Checked again after the await, because the poll may have been stopped or dropped while
    // detection ran.
    if (const auto self = weak.lock(); self && !self->m_stopped)
        self->finishLook(raw, tookMs);
}

void RunningGamePoll::finishLook(std::optional<int> raw, qint64 tookMs)
{
    if (tookMs > slowLookMs)
        logWarning(QStringLiteral("[steam] running-game poll took %1ms").arg(tookMs));

    const std::optional<int> value = applyMissTolerance(*m_state, raw);
    // Logs only on the first look or on a change. For example, raw 440 followed by one miss gives
    // the smoothed value 440 both times, but raw changed, so the miss is logged.
    if (m_firstLook || value != m_previousValue || raw != m_previousRaw) {
        const QString timeOfDay =
            QDateTime::fromMSecsSinceEpoch(Clock::current().nowMs()).toString(QStringLiteral("HH:mm:ss.zzz"));
        logDebug(QStringLiteral("[steam] ") + timeOfDay + QStringLiteral(" running: ") + appIdText(m_previousValue)
                 + QStringLiteral(" → ") + appIdText(value) + QStringLiteral(" (raw=") + appIdText(raw)
                 + QStringLiteral(", tick=%1ms)").arg(tookMs));
        m_firstLook = false;
        m_previousValue = value;
        m_previousRaw = raw;
    }

    // The listener may stop this poll, or drop the last reference to it.
    const auto keepAlive = shared_from_this();
    m_onValue(value);
    // A listener that stopped the poll also cancels the next look.
    if (m_stopped)
        return;
    // The timer's callback holds only a weak_ptr, so a pending wait does not keep the poll alive.
    m_wait = Clock::current().singleShot(pollPeriod, [weak = weak_from_this()] { look(weak); });
}

} // namespace kestrovin
