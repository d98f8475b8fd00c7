#pragma once

#include "engine/async/Clock.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace kestrovin {

// Lets one request start per interval. Each caller reserves the next free start time
// and sleeps until it, so callers that arrive together are spread out without a
// queue; the first call does not wait. Runs on the UI thread.
class ScanPacer {
public:
    explicit ScanPacer(Clock::Duration interval = std::chrono::seconds(1));

    // Ends at the caller's start time.
    QCoro::Task<> waitForTurn();

private:
    Clock::Duration m_interval;
    std::optional<qint64> m_lastStartMs; // monotonic
};

} // namespace kestrovin
