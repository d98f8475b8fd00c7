#include "app/startup/window/PlacementCapturer.h"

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

QCoro::Task<> PlacementCapturer::flushCapture()
{
    m_pending.cancel();
    m_pending = TimerHandle();
    return captureWindowPlacement();
}

QCoro::Task<> PlacementCapturer::captureWindowPlacement()
{
    const std::weak_ptr<PlacementCapturer> weak = weak_from_this();
    // The steps are copied so that they stay valid however long the capture takes.
    const Steps steps = m_steps;
    try {
        const bool maximized = co_await steps.isMaximized();
        const WindowBounds bounds = co_await steps.readBounds();
        std::optional<WindowBounds> toSave;
        {
            const auto self = weak.lock();
            if (!self)
                co_return;
            if (!maximized && isUsableBounds(bounds))
                self->m_lastBounds = bounds;
            toSave = self->m_lastBounds;
        }
        co_await steps.persist(toSave, maximized);
    } catch (...) {
        logWindowPlacementError(QStringLiteral("window placement capture failed"), std::current_exception());
    }
}

} // namespace kestrovin
