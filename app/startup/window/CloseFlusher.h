#pragma once

#include "engine/async/Clock.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace kestrovin {

// Closes the window on the user's request once its placement is saved. Close
// prevention keeps the window open until this turns it off; the save gets a short
// time limit so that a stuck write never keeps the window from closing.
class CloseFlusher : public std::enable_shared_from_this<CloseFlusher> {
public:
    struct Steps {
        // True when the placement reached the settings file.
        std::function<QCoro::Task<bool>()> flushCapture;
        std::function<QCoro::Task<>()> turnClosePreventionOff;
        std::function<QCoro::Task<>()> closeWindow;
    };

    static std::shared_ptr<CloseFlusher> create(Steps steps, Clock::Duration timeLimit = std::chrono::seconds(1));

    // Never throws. A request that arrives while an earlier one is closing the window
    // is ignored; after a close that failed, the next request tries again.
    QCoro::Task<> closeWindowGracefully();

    bool isClosing() const { return m_closing; }

private:
    struct Passkey {};

public:
    CloseFlusher(Passkey, Steps steps, Clock::Duration timeLimit);

private:
    Steps m_steps;
    Clock::Duration m_timeLimit;
    bool m_closing = false;
};

} // namespace kestrovin
