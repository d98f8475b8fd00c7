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
        // True when the settings file holds the placement once its save has ended;
        // throws when the save failed.
        std::function<QCoro::Task<bool>(std::optional<WindowBounds> bounds, bool maximized)> persist;
    };

    static std::shared_ptr<PlacementCapturer> create(Steps steps, std::optional<WindowBounds> lastBounds,
                                                     Clock::Duration debounce = std::chrono::milliseconds(500));

    // Starts the debounce again; the capture runs when it ends.
    void scheduleCapture();
    // Drops the pending capture and captures now.
    QCoro::Task<bool> flushCapture();
    // True when the placement captured is in the settings file by the end. Never throws:
    // a failure is logged and the stored placement stays as it was. A save that keeps
    // failing is a warning once, not a line at every move.
    QCoro::Task<bool> captureWindowPlacement();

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
    // Set from a failed save until one succeeds.
    bool m_saveFailing = false;
};

} // namespace kestrovin
