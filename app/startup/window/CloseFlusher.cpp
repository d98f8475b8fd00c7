#include "app/startup/window/CloseFlusher.h"

#include "app/startup/window/TimeLimitExceeded.h"
#include "app/startup/window/WindowPlacement.h"

namespace kestrovin {

std::shared_ptr<CloseFlusher> CloseFlusher::create(Steps steps, Clock::Duration timeLimit)
{
    return std::make_shared<CloseFlusher>(Passkey{}, std::move(steps), timeLimit);
}

CloseFlusher::CloseFlusher(Passkey, Steps steps, Clock::Duration timeLimit)
    : m_steps(std::move(steps))
    , m_timeLimit(timeLimit)
{
}

QCoro::Task<> CloseFlusher::closeWindowGracefully()
{
    if (m_closing)
        co_return;
    m_closing = true;
    const std::weak_ptr<CloseFlusher> weak = weak_from_this();
    const Steps steps = m_steps;

    try {
        co_await failAfterTimeLimit(steps.flushCapture(), m_timeLimit, QStringLiteral("saving the window placement"));
    } catch (...) {
        logWindowPlacementError(QStringLiteral("flushing window placement on close failed"), std::current_exception());
    }

    bool closed = false;
    try {
        co_await steps.turnClosePreventionOff();
        co_await steps.closeWindow();
        closed = true;
    } catch (...) {
        logWindowPlacementError(QStringLiteral("closing the window failed"), std::current_exception());
    }
    // A window that is still open must stay closable: the next request tries again.
    if (!closed) {
        if (const auto self = weak.lock())
            self->m_closing = false;
    }
}

} // namespace kestrovin
