#pragma once

#include <QString>

#include <memory>

namespace kestrovin {

class ChannelRegistry;
class CloseFlusher;
class PlacementCapturer;

// Turns the window control's events into captures and the graceful close.
class WindowPlacementListener : public std::enable_shared_from_this<WindowPlacementListener> {
public:
    WindowPlacementListener(std::shared_ptr<PlacementCapturer> capturer, std::shared_ptr<CloseFlusher> flusher);
    ~WindowPlacementListener();
    WindowPlacementListener(const WindowPlacementListener&) = delete;
    WindowPlacementListener& operator=(const WindowPlacementListener&) = delete;

    // Listens to the window control's events on `registry`; the registry keeps this
    // listener alive for as long as it lives (the life of the window).
    void registerWith(ChannelRegistry* registry);
    void handleEvent(const QString& name);

    const std::shared_ptr<PlacementCapturer>& capturer() const { return m_capturer; }
    const std::shared_ptr<CloseFlusher>& flusher() const { return m_flusher; }

private:
    std::shared_ptr<PlacementCapturer> m_capturer;
    std::shared_ptr<CloseFlusher> m_flusher;
};

} // namespace kestrovin
