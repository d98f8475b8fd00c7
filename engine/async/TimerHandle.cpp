/*
 * Each call is passed to the clock's shared Control, and the handle drops its control on cancel,
 * move and release, so through one handle a control is cancelled at most once.
 */
#include "engine/async/TimerHandle.h"

#include <utility>

namespace kestrovin {

TimerHandle::TimerHandle(std::shared_ptr<Control> control)
    : m_control(std::move(control))
{
}

TimerHandle::~TimerHandle()
{
    cancel();
}

TimerHandle::TimerHandle(TimerHandle&& other) noexcept
    : m_control(std::exchange(other.m_control, nullptr))
{
}

TimerHandle& TimerHandle::operator=(TimerHandle&& other) noexcept
{
    if (this != &other) {
        // The timer this handle already owned is stopped before the other one's is taken over.
        cancel();
        m_control = std::exchange(other.m_control, nullptr);
    }
    return *this;
}

void TimerHandle::cancel()
{
    // Taken out first: cancelling may run code that drops this handle.
    if (auto control = std::exchange(m_control, nullptr))
        control->cancel();
}

bool TimerHandle::isActive() const
{
    return m_control && m_control->isActive();
}

void TimerHandle::release()
{
    m_control.reset();
}

} // namespace kestrovin
