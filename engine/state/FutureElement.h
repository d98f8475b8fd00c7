#pragma once

#include "engine/state/AsyncValue.h"
#include "engine/state/HolderStateError.h"
#include "engine/state/StatefulElement.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>

namespace kestrovin {

// What async and stream holders share: an AsyncValue state and a future. A build
// that starts while an earlier one is still pending keeps the same future, so its
// awaiters get the newest build's outcome; a build that starts after the future has
// ended makes a new one, which counts as a change for those that watch the future.
template<typename T>
class FutureElement : public StatefulElement<AsyncValue<T>> {
public:
    using StatefulElement<AsyncValue<T>>::StatefulElement;

    QFuture<T> future() const { return m_future; }

    void abandon() override
    {
        if (const auto promise = std::exchange(m_pending, nullptr)) {
            promise->setException(std::make_exception_ptr(HolderStateError("the holder was disposed")));
            promise->finish();
        }
    }

protected:
    // The start of a build: loading (keeping the last value and error, as a reload
    // when an input changed, else as a refresh) and a future.
    void beginBuild()
    {
        const bool newFuture = !m_pending;
        if (newFuture) {
            m_pending = std::make_shared<QPromise<T>>();
            m_pending->start();
            m_future = m_pending->future();
        }
        if (!this->hasState())
            this->setState(AsyncValue<T>::loading());
        else
            this->setState(this->inputChanged ? this->state().asReloading() : this->state().asLoading());
        if (newFuture && this->built)
            this->container().notifyFutureChanged(*this);
    }

    void publishValue(T value, bool always)
    {
        if (const auto promise = std::exchange(m_pending, nullptr)) {
            promise->addResult(value);
            promise->finish();
        }
        this->setState(AsyncValue<T>::data(std::move(value)), always);
    }

    void publishError(std::exception_ptr error)
    {
        if (const auto promise = std::exchange(m_pending, nullptr)) {
            promise->setException(error);
            promise->finish();
        }
        this->setState(this->state().withError(error));
    }

private:
    std::shared_ptr<QPromise<T>> m_pending;
    QFuture<T> m_future;
};

} // namespace kestrovin
