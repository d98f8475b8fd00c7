#pragma once

#include <memory>

namespace kestrovin {

// Owns one scheduled timer of a Clock. The timer stops when the handle is cancelled
// or destroyed, so a callback that captures an object can never outlive the handle
// that object keeps. `release()` lets a fire-and-forget timer run on unowned.
class [[nodiscard]] TimerHandle {
public:
    // What a clock hands back for each timer it schedules.
    class Control {
    public:
        virtual ~Control() = default;
        virtual void cancel() = 0;
        virtual bool isActive() const = 0;
    };

    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<Control> control);
    ~TimerHandle();
    TimerHandle(TimerHandle&& other) noexcept;
    TimerHandle& operator=(TimerHandle&& other) noexcept;
    TimerHandle(const TimerHandle&) = delete;
    TimerHandle& operator=(const TimerHandle&) = delete;

    void cancel();
    // A one-shot timer is active until it has fired; a periodic one until cancelled.
    bool isActive() const;
    void release();

private:
    std::shared_ptr<Control> m_control;
};

} // namespace kestrovin
