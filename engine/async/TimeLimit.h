#pragma once

#include "engine/async/Clock.h"
#include "engine/async/SharedFuture.h"

#include <memory>

namespace kestrovin {

// The work's result when it ends within `limit`, else `fallback` once the limit has
// passed. Late work keeps running; its result or failure is then dropped. Only a
// shared settle state outlives the caller, so late work never touches the caller's
// objects through this function. A failure within the limit reaches the caller.
template<typename T>
QCoro::Task<T> withTimeLimit(QFuture<T> work, Clock::Duration limit, T fallback, Clock& clock = Clock::current())
{
    struct Race {
        QPromise<T> outcome;
        bool settled = false;
        TimerHandle deadline;
    };
    auto race = std::make_shared<Race>();
    race->outcome.start();
    QFuture<T> outcome = race->outcome.future();

    race->deadline = clock.singleShot(limit, [race, fallback = std::move(fallback)]() {
        if (std::exchange(race->settled, true))
            return;
        race->outcome.addResult(fallback);
        race->outcome.finish();
    });
    [](QFuture<T> running, std::shared_ptr<Race> shared) -> QCoro::Task<> {
        std::exception_ptr failure;
        std::optional<T> value;
        try {
            value.emplace(co_await running);
        } catch (...) {
            failure = std::current_exception();
        }
        if (std::exchange(shared->settled, true))
            co_return; // too late: dropped
        if (failure)
            shared->outcome.setException(failure);
        else
            shared->outcome.addResult(std::move(*value));
        shared->outcome.finish();
        shared->deadline.cancel(); // frees the timer, and with it this shared state
    }(std::move(work), race);
    race.reset();
    co_return co_await outcome;
}

template<typename T>
QCoro::Task<T> withTimeLimit(QCoro::Task<T> work, Clock::Duration limit, T fallback, Clock& clock = Clock::current())
{
    return withTimeLimit(shareTask(std::move(work)), limit, std::move(fallback), clock);
}

} // namespace kestrovin
