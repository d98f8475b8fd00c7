/*
 * Chains turns through futures: each caller takes the current tail and leaves its own unfinished
 * promise as the new tail.
 */
#include "engine/http/HttpStepQueue.h"

#include <QCoro/QCoroFuture>

namespace kestrovin {

HttpStepQueue::Turn::Turn(std::shared_ptr<QPromise<void>> done)
    : m_done(std::move(done))
{
}

HttpStepQueue::Turn::~Turn()
{
    // A moved-from Turn holds no promise and finishes nothing.
    if (m_done)
        m_done->finish();
}

QCoro::Task<HttpStepQueue::Turn> HttpStepQueue::waitForTurn()
{
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    // The tail is swapped before any await, so turns follow call order even while earlier callers
    // still wait.
    QFuture<void> previous = std::exchange(m_tail, done->future());
    Turn turn(std::move(done));
    if (previous.isValid() && !previous.isFinished())
        co_await previous;
    co_return turn;
}

} // namespace kestrovin
