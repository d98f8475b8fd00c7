#pragma once

#include <QCoro/QCoroTask>

#include <deque>
#include <memory>

namespace kestrovin {

// A fixed number of slots handed out in arrival order. A slot that is given back goes
// straight to the first waiter, so a caller that arrives later never overtakes one that
// waits. A slot is held by a `Permit` and given back when the permit goes, however its
// holder ends: a waiter whose task is dropped while it waits still takes its turn and
// passes the slot on at once. The semaphore may go before its permits and waiters.
// When the application quits (or on `close`), every waiter ends at once without a slot
// and later callers get none, so that no caller stays suspended past the event loop.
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

    // Waits for a slot; at once when one is free and nobody waits. The permit holds
    // nothing once the semaphore is closed.
    QCoro::Task<Permit> acquire();
    // Ends every waiter without a slot and refuses slots from now on; permits already
    // held stay valid. Called by itself when the application quits.
    void close();
    bool isClosed() const;

    int slotCount() const;
    int active() const;
    int waiterCount() const;

private:
    struct Waiter;
    class SlotAwaiter;
    static QCoro::Task<Permit> waitForSlot(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};

} // namespace kestrovin
