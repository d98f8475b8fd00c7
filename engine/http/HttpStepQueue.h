#pragma once

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>

#include <memory>

namespace kestrovin {

// Lets asynchronous steps run one at a time, in the order they asked for their turn.
class HttpStepQueue {
public:
    // Held while a step runs; the next step starts when it is dropped, also when the
    // step threw or its coroutine was destroyed while waiting.
    class Turn {
    public:
        explicit Turn(std::shared_ptr<QPromise<void>> done);
        Turn(Turn&&) noexcept = default;
        Turn& operator=(Turn&&) noexcept = default;
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn();

    private:
        std::shared_ptr<QPromise<void>> m_done;
    };

    QCoro::Task<Turn> waitForTurn();

private:
    QFuture<void> m_tail;
};

} // namespace kestrovin
