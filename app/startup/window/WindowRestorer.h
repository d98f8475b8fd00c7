#pragma once

#include "app/startup/window/DisplayArea.h"
#include "engine/async/Clock.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <chrono>
#include <functional>

namespace kestrovin {

// The steps that put the window back at start-up, each awaited within the time limit.
struct WindowRestorer {
    std::function<QCoro::Task<QList<DisplayArea>>()> queryDisplays;
    std::function<QCoro::Task<>(WindowBounds)> setBounds;
    Clock::Duration timeLimit = std::chrono::seconds(2);
};

} // namespace kestrovin
