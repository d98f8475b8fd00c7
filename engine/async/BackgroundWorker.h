#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <utility>

namespace kestrovin {

// Runs a function in a short-lived background worker and hands its result back to the
// awaiting coroutine. The function gets copies of its inputs and must touch nothing
// shared. What it throws reaches the awaiter as it was thrown (a plain QFuture would
// wrap any exception that is not a QException).
template<typename Function>
auto runInBackgroundWorker(Function function) -> QCoro::Task<decltype(function())>
{
    using Result = decltype(function());
    struct Outcome {
        std::optional<Result> value;
        std::exception_ptr error;
    };
    // Named steps, no temporaries inside the co_await expression: GCC 12 destroys some
    // of those twice.
    auto guarded = [function = std::move(function)]() mutable {
        Outcome result;
        try {
            result.value.emplace(function());
        } catch (...) {
            result.error = std::current_exception();
        }
        return result;
    };
    QFuture<Outcome> future = QtConcurrent::run(std::move(guarded));
    Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

} // namespace kestrovin
