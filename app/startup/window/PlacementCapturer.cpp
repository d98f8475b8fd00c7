#include "app/startup/window/PlacementCapturer.h"

#include "app/core/AppLog.h"
#include "app/core/TracedError.h"
#include "app/startup/window/WindowPlacement.h"

namespace kestrovin {

std::shared_ptr<PlacementCapturer> PlacementCapturer::create(Steps steps, std::optional<WindowBounds> lastBounds,
                                                             Clock::Duration debounce)
{
    return std::make_shared<PlacementCapturer>(Passkey{}, std::move(steps), lastBounds, debounce);
}

PlacementCapturer::PlacementCapturer(Passkey, Steps steps, std::optional<WindowBounds> lastBounds,
                                     Clock::Duration debounce)
    : m_steps(std::move(steps))
    , m_lastBounds(lastBounds)
    , m_debounce(debounce)
{
}

void PlacementCapturer::scheduleCapture()
{
    m_pending.cancel();
    // The handle is ours, so the timer can never outlive this object.
    m_pending = Clock::current().singleShot(m_debounce, [this] { captureWindowPlacement(); });
}

QCoro::Task<bool> PlacementCapturer::flushCapture()
{
    m_pending.cancel();
    m_pending = TimerHandle();
    return captureWindowPlacement();
}

QCoro::Task<bool> PlacementCapturer::captureWindowPlacement()
{
    const std::weak_ptr<PlacementCapturer> weak = weak_from_this();
    // The steps are copied so that they stay valid however long the capture takes.
    const Steps steps = m_steps;
    bool maximized = false;
    std::optional<WindowBounds> toSave;
    try {
        maximized = co_await steps.isMaximized();
        const WindowBounds bounds = co_await steps.readBounds();
        const auto self = weak.lock();
        if (!self)
            co_return false;
        if (!maximized && isUsableBounds(bounds))
            self->m_lastBounds = bounds;
        toSave = self->m_lastBounds;
    } catch (...) {
        logWindowPlacementError(QStringLiteral("window placement capture failed"), std::current_exception());
        co_return false;
    }
    std::exception_ptr failed;
    try {
        const bool written = co_await steps.persist(toSave, maximized);
        if (const auto self = weak.lock())
            self->m_saveFailing = false;
        co_return written;
    } catch (...) {
        failed = std::current_exception();
    }
    // A save fails for a reason of the machine's (a folder that cannot be written, a full
    // disk), and it fails again at every move until that changes: one warning says it,
    // and the moves after it only add a debug line.
    const auto self = weak.lock();
    const bool first = !self || !self->m_saveFailing;
    if (self)
        self->m_saveFailing = true;
    if (first)
        logWarning(QStringLiteral("persisting window placement failed"), failed, stackTraceOf(failed));
    else
        logDebug(QStringLiteral("persisting window placement failed again: ") + describeError(failed));
    co_return false;
}

} // namespace kestrovin
