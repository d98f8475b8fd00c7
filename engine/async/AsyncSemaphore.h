#pragma once

#include <QCoro/QCoroTask>
#include <QPromise>

#include <deque>
#include <memory>

namespace kestrovin {

// A fixed number of slots handed out in arrival order. A slot that is given back goes
// straight to the first waiter, so a caller that arrives later never overtakes one that
// waits. A slot is held by a `Permit` and given back when the permit goes, however its
// holder ends: a waiter whose task is dropped while it waits still takes its turn and
// passes the slot on at once. The semaphore may go before its permits and waiters.
// Lives on one thread.
class AsyncSemaphore {
    struct State;

public:
    // Holds one slot until it is destroyed or released.
    class Permit {
    public:
        Permit() = default;
        Permit(Permit&& other) noexcept;
        Permit& operator=(Permit&& other) noexcept;
        Permit(const Permit&) = delete;
        Permit& operator=(const Permit&) = delete;
        ~Permit();

        bool holds() const { return m_state != nullptr; }
        void release();

    private:
        friend class AsyncSemaphore;
        explicit Permit(std::shared_ptr<State> state);
        std::shared_ptr<State> m_state;
    };

    explicit AsyncSemaphore(int slotCount);

    // Waits for a slot; at once when one is free and nobody waits.
    QCoro::Task<Permit> acquire();

    int slotCount() const;
    int active() const;
    int waiterCount() const;

private:
    static QCoro::Task<Permit> waitForSlot(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};

} // namespace kestrovin
