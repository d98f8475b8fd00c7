#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace kestrovin {

// A QFuture that any number of callers can co_await; each awaiter gets the task's
// result, or its failure rethrown. The task runs on even when nobody awaits it.
template<typename T>
QFuture<T> shareTask(QCoro::Task<T> task)
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    [](QCoro::Task<T> running, std::shared_ptr<QPromise<T>> settled) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(running);
            else
                settled->addResult(co_await std::move(running));
        } catch (...) {
            settled->setException(std::current_exception());
        }
        settled->finish();
    }(std::move(task), std::move(promise));
    return future;
}

template<typename T>
QFuture<std::decay_t<T>> readyFuture(T&& value)
{
    return QtFuture::makeReadyFuture(std::forward<T>(value));
}

inline QFuture<void> readyFuture()
{
    return QtFuture::makeReadyFuture();
}

template<typename T>
QFuture<T> failedFuture(std::exception_ptr error)
{
    return QtFuture::makeExceptionalFuture<T>(std::move(error));
}

// Waits until the future has ended, whatever its outcome; never throws.
template<typename T>
QCoro::Task<> awaitSettled(QFuture<T> future)
{
    try {
        co_await future;
    } catch (...) {
    }
}

} // namespace kestrovin
