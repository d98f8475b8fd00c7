#pragma once

#include "app/core/WindowBounds.h"
#include "engine/async/Clock.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

namespace kestrovin {

// The steps that check, once the window is up, that it kept the restored bounds, and
// that finish its state (maximized, visible). Each step is awaited within the time limit.
struct RestoreVerifier {
    std::function<QCoro::Task<WindowBounds>()> readBounds;
    std::function<QCoro::Task<>(WindowBounds)> setBounds;
    std::function<QCoro::Task<bool>()> isVisible;
    std::function<QCoro::Task<>()> show;
    std::function<QCoro::Task<>()> maximize;
    Clock::Duration timeLimit = std::chrono::seconds(2);
    double tolerance = 4;
    int checks = 3;
    Clock::Duration checkInterval = std::chrono::milliseconds(250);
};

} // namespace kestrovin
