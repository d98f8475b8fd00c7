#include "engine/async/AsyncSemaphore.h"

#include "engine/async/Microtasks.h"

#include <QCoreApplication>

#include <coroutine>
#include <utility>
#include <vector>

namespace kestrovin {

// One caller waiting for a slot: resumed once, either with the slot (handed over on the
// next turn of the event loop, after the giver's own work) or without it at close.
struct AsyncSemaphore::Waiter {
    std::coroutine_handle<> handle;
    bool cancelled = false;
    bool resumed = false;

    void resume()
    {
        if (resumed || !handle)
            return;
        resumed = true;
        handle.resume();
    }
};

struct AsyncSemaphore::State {
    int slotCount = 0;
    int active = 0;
    bool closed = false;
    std::deque<std::shared_ptr<Waiter>> waiters;
    // Handed a slot, to be resumed on the next turn.
    std::vector<std::shared_ptr<Waiter>> handing;
    QMetaObject::Connection quitting;

    ~State() { QObject::disconnect(quitting); }

    // The slot goes to the first waiter (`active` stays) or back to the pool.
    void giveBack()
    {
        if (!closed && !waiters.empty()) {
            const std::shared_ptr<Waiter> next = waiters.front();
            waiters.pop_front();
            handing.push_back(next);
            scheduleMicrotask([next] { next->resume(); });
            return;
        }
        if (active > 0)
            --active;
    }

    void forgetHanded(const Waiter* waiter)
    {
        std::erase_if(handing, [waiter](const std::shared_ptr<Waiter>& entry) { return entry.get() == waiter; });
    }

    void close()
    {
        if (closed)
            return;
        closed = true;
        // In arrival order: those handed a slot came first.
        std::vector<std::shared_ptr<Waiter>> ending;
        for (const std::shared_ptr<Waiter>& handed : handing) {
            // The slot it was given goes back with it.
            if (!handed->resumed && active > 0)
                --active;
            ending.push_back(handed);
        }
        handing.clear();
        ending.insert(ending.end(), waiters.begin(), waiters.end());
        waiters.clear();
        for (const std::shared_ptr<Waiter>& waiter : ending) {
            waiter->cancelled = true;
            waiter->resume();
        }
    }
};

// Suspends its coroutine in the semaphore's queue; true when resumed with a slot. A
// suspended task is never destroyed (a dropped task runs on to its end), so every waiter
// queued here is resumed exactly once.
class AsyncSemaphore::SlotAwaiter {
public:
    explicit SlotAwaiter(std::shared_ptr<State> state)
        : m_state(std::move(state))
        , m_waiter(std::make_shared<Waiter>())
    {
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_waiter->handle = handle;
        m_state->waiters.push_back(m_waiter);
    }
    bool await_resume()
    {
        m_state->forgetHanded(m_waiter.get());
        return !m_waiter->cancelled;
    }

private:
    std::shared_ptr<State> m_state;
    std::shared_ptr<Waiter> m_waiter;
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
    if (QCoreApplication* application = QCoreApplication::instance()) {
        // After the last turn of the event loop nobody would hand a slot on.
        m_state->quitting = QObject::connect(application, &QCoreApplication::aboutToQuit,
                                             [state = std::weak_ptr<State>(m_state)] {
                                                 if (const std::shared_ptr<State> alive = state.lock())
                                                     alive->close();
                                             });
    }
}

QCoro::Task<AsyncSemaphore::Permit> AsyncSemaphore::acquire()
{
    return waitForSlot(m_state);
}

void AsyncSemaphore::close()
{
    // Kept alive while the waiters it resumes give their permits back.
    const std::shared_ptr<State> state = m_state;
    state->close();
}

bool AsyncSemaphore::isClosed() const
{
    return m_state->closed;
}

QCoro::Task<AsyncSemaphore::Permit> AsyncSemaphore::waitForSlot(std::shared_ptr<State> state)
{
    if (state->closed)
        co_return Permit();
    if (state->active < state->slotCount && state->waiters.empty()) {
        ++state->active;
        co_return Permit(std::move(state));
    }
    // The permit is made only once the slot is ours; the giver left `active` as it was.
    SlotAwaiter waiting(state);
    const bool handedOver = co_await waiting;
    if (!handedOver)
        co_return Permit();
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
