#pragma once

#include <coroutine>
#include <deque>
#include <memory>

namespace kestrovin {

// Paces the starts of achievement icons' network loads: at most `maxSlots` icons hold
// a slot between getting one and their network image's first build; the others wait
// in strict first-in first-out order. UI thread only.
class IconLoadLimiter {
public:
    static constexpr int maxSlots = 6;

    class Acquisition;

    IconLoadLimiter() = default;
    IconLoadLimiter(const IconLoadLimiter&) = delete;
    IconLoadLimiter& operator=(const IconLoadLimiter&) = delete;

    // co_await it: goes on at once while a slot is free, else once a release hands the
    // slot over (from a microtask, never from inside `release`).
    Acquisition acquire();

    // Gives one slot back. With waiters, the slot passes to the first one and `active`
    // stays as it is; otherwise `active` goes down, never below 0.
    void release();

    int active() const { return m_active; }
    int waiting() const { return static_cast<int>(m_waiters.size()); }

    class Acquisition {
    public:
        explicit Acquisition(IconLoadLimiter& limiter)
            : m_limiter(&limiter)
        {
        }
        bool await_ready();
        void await_suspend(std::coroutine_handle<> waiter);
        void await_resume() const { }

    private:
        IconLoadLimiter* m_limiter;
    };

private:
    int m_active = 0;
    std::deque<std::coroutine_handle<>> m_waiters;
};

// The one limiter shared by every achievement icon of the app.
extern IconLoadLimiter iconLoadLimiter;

} // namespace kestrovin
