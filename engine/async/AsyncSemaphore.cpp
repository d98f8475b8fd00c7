#include "engine/async/AsyncSemaphore.h"

#include <QCoro/QCoroFuture>

#include <utility>

namespace kestrovin {

struct AsyncSemaphore::State {
    int slotCount = 0;
    int active = 0;
    std::deque<std::shared_ptr<QPromise<void>>> waiters;

    // The slot goes to the first waiter (`active` stays) or back to the pool.
    void giveBack()
    {
        if (!waiters.empty()) {
            const std::shared_ptr<QPromise<void>> next = waiters.front();
            waiters.pop_front();
            next->finish();
            return;
        }
        if (active > 0)
            --active;
    }
};

AsyncSemaphore::Permit::Permit(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

AsyncSemaphore::Permit::Permit(Permit&& other) noexcept
    : m_state(std::exchange(other.m_state, nullptr))
{
}

AsyncSemaphore::Permit& AsyncSemaphore::Permit::operator=(Permit&& other) noexcept
{
    if (this != &other) {
        release();
        m_state = std::exchange(other.m_state, nullptr);
    }
    return *this;
}

AsyncSemaphore::Permit::~Permit()
{
    release();
}

void AsyncSemaphore::Permit::release()
{
    if (const std::shared_ptr<State> state = std::exchange(m_state, nullptr))
        state->giveBack();
}

AsyncSemaphore::AsyncSemaphore(int slotCount)
    : m_state(std::make_shared<State>())
{
    m_state->slotCount = slotCount;
}

QCoro::Task<AsyncSemaphore::Permit> AsyncSemaphore::acquire()
{
    return waitForSlot(m_state);
}

QCoro::Task<AsyncSemaphore::Permit> AsyncSemaphore::waitForSlot(std::shared_ptr<State> state)
{
    if (state->active < state->slotCount && state->waiters.empty()) {
        ++state->active;
        co_return Permit(std::move(state));
    }
    auto waiter = std::make_shared<QPromise<void>>();
    waiter->start();
    state->waiters.push_back(waiter);
    const QFuture<void> handedOver = waiter->future();
    // The permit is made only once the slot is ours; the giver left `active` as it was.
    co_await handedOver;
    co_return Permit(std::move(state));
}

int AsyncSemaphore::slotCount() const
{
    return m_state->slotCount;
}

int AsyncSemaphore::active() const
{
    return m_state->active;
}

int AsyncSemaphore::waiterCount() const
{
    return static_cast<int>(m_state->waiters.size());
}

} // namespace kestrovin
