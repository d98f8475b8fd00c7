#pragma once

#include "engine/async/Clock.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace kestrovin {

// Spaces the starts of requests at least `interval` apart, in order of arrival: each
// caller reserves its start time when it arrives. Runs on the UI thread on the engine
// clock.
class RequestSpacer {
public:
    explicit RequestSpacer(Clock::Duration interval);

    // Completes when the caller may start: true then, false when the wait was ended
    // early because the application quits (the caller starts nothing then).
    QCoro::Task<bool> waitTurn();

    Clock::Duration interval() const { return m_interval; }
    // The earliest start of the next caller (monotonic ms), none before the first.
    std::optional<qint64> nextSlot() const { return m_nextSlot; }

private:
    Clock::Duration m_interval;
    std::optional<qint64> m_nextSlot;
};

} // namespace kestrovin
