#pragma once

#include "app/core/TracedError.h"
#include "engine/async/Clock.h"
#include "engine/async/TimeLimit.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace kestrovin {

// A step that did not end within its time limit.
class TimeLimitExceeded : public TracedError {
public:
    TimeLimitExceeded(const QString& step, Clock::Duration limit)
        : TracedError(QStringLiteral("%1 did not finish within %2 ms").arg(step).arg(limit.count()))
    {
    }
};

// Like withTimeLimit, but running out of time is a failure (TimeLimitExceeded) rather
// than a fallback value, so callers can treat a time-out like any other error.
template<typename T>
QCoro::Task<T> failAfterTimeLimit(QCoro::Task<T> work, Clock::Duration limit, QString step)
{
    auto wrapped = [](QCoro::Task<T> running) -> QCoro::Task<std::optional<T>> {
        co_return std::optional<T>(co_await std::move(running));
    }(std::move(work));
    std::optional<T> result = co_await withTimeLimit(std::move(wrapped), limit, std::optional<T>());
    if (!result)
        throw TimeLimitExceeded(step, limit);
    co_return T(std::move(*result));
}

inline QCoro::Task<> failAfterTimeLimit(QCoro::Task<> work, Clock::Duration limit, QString step)
{
    auto wrapped = [](QCoro::Task<> running) -> QCoro::Task<bool> {
        co_await std::move(running);
        co_return true;
    }(std::move(work));
    const bool finished = co_await withTimeLimit(std::move(wrapped), limit, false);
    if (!finished)
        throw TimeLimitExceeded(step, limit);
}

} // namespace kestrovin
