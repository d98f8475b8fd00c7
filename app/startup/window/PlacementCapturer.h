#pragma once

#include "app/core/WindowBounds.h"
#include "engine/async/Clock.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kestrovin {

// Saves the window's placement a while after it last moved or changed size, so that a
// drag becomes one write. While the window is maximized the bounds of the normal
// window are kept, so that it can be restored to them later.
class PlacementCapturer : public std::enable_shared_from_this<PlacementCapturer> {
public:
    struct Steps {
        std::function<QCoro::Task<WindowBounds>()> readBounds;
        std::function<QCoro::Task<bool>()> isMaximized;
        std::function<QCoro::Task<>(std::optional<WindowBounds> bounds, bool maximized)> persist;
    };

    static std::shared_ptr<PlacementCapturer> create(Steps steps, std::optional<WindowBounds> lastBounds,
                                                     Clock::Duration debounce = std::chrono::milliseconds(500));

    // Starts the debounce again; the capture runs when it ends.
    void scheduleCapture();
    // Drops the pending capture and captures now.
    QCoro::Task<> flushCapture();
    // Never throws: a failure is logged and the stored placement stays as it was.
    QCoro::Task<> captureWindowPlacement();

    std::optional<WindowBounds> lastBounds() const { return m_lastBounds; }
    bool isPending() const { return m_pending.isActive(); }

private:
    struct Passkey {};

public:
    PlacementCapturer(Passkey, Steps steps, std::optional<WindowBounds> lastBounds, Clock::Duration debounce);

private:
    Steps m_steps;
    std::optional<WindowBounds> m_lastBounds;
    Clock::Duration m_debounce;
    TimerHandle m_pending;
};

} // namespace kestrovin
