#include "app/ui/game/IconLoadLimiter.h"

#include "engine/async/Microtasks.h"

namespace kestrovin {

IconLoadLimiter iconLoadLimiter;

IconLoadLimiter::Acquisition IconLoadLimiter::acquire()
{
    return Acquisition(*this);
}

bool IconLoadLimiter::Acquisition::await_ready()
{
    if (m_limiter->m_active < maxSlots) {
        ++m_limiter->m_active;
        return true;
    }
    return false;
}

void IconLoadLimiter::Acquisition::await_suspend(std::coroutine_handle<> waiter)
{
    m_limiter->m_waiters.push_back(waiter);
}

void IconLoadLimiter::release()
{
    if (m_waiters.empty()) {
        if (m_active > 0)
            --m_active;
        return;
    }
    // The slot passes on; the waiter resumes after this call has returned, so a chain
    // of releases (a disposed waiter hands its slot straight on) runs as a loop of
    // microtasks instead of a recursion.
    const std::coroutine_handle<> next = m_waiters.front();
    m_waiters.pop_front();
    scheduleMicrotask([next] { next.resume(); });
}

} // namespace kestrovin
