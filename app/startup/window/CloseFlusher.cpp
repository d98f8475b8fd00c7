#include "app/startup/window/CloseFlusher.h"

#include "app/core/AppLog.h"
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
    // Each step is logged, so that a close that never ends tells where it stopped.
    if (m_closing) {
        logDebug(QStringLiteral("close request ignored: the window is already closing"));
        co_return;
    }
    m_closing = true;
    const std::weak_ptr<CloseFlusher> weak = weak_from_this();
    const Steps steps = m_steps;

    logDebug(QStringLiteral("closing the window: saving its placement"));
    try {
        const bool saved = co_await failAfterTimeLimit(steps.flushCapture(), m_timeLimit,
                                                       QStringLiteral("saving the window placement"));
        // A save that failed was logged by the capture; this line only tells where the close is.
        logDebug(saved ? QStringLiteral("closing the window: placement saved")
                       : QStringLiteral("closing the window: placement not saved"));
    } catch (...) {
        logWindowPlacementError(QStringLiteral("flushing window placement on close failed"), std::current_exception());
    }

    bool closed = false;
    try {
        logDebug(QStringLiteral("closing the window: turning close prevention off"));
        co_await steps.turnClosePreventionOff();
        logDebug(QStringLiteral("closing the window: asking the window to close"));
        co_await steps.closeWindow();
        logDebug(QStringLiteral("closing the window: the window closed"));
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
