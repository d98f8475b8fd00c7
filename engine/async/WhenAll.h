#pragma once

#include "engine/async/SharedFuture.h"

#include <QList>

#include <tuple>

namespace kestrovin {

// The whenAll functions wait until every piece of work has ended, then answer the
// results in the order given; when any failed, the failure of the first one (in
// that order) is rethrown instead. Tasks passed in are already running (QCoro tasks
// start at once), so they run side by side.

template<typename T>
QCoro::Task<QList<T>> whenAll(QList<QFuture<T>> futures)
{
    for (const QFuture<T>& future : futures)
        co_await awaitSettled(future);
    QList<T> results;
    results.reserve(futures.size());
    for (const QFuture<T>& future : futures)
        results.append(future.result());
    co_return results;
}

inline QCoro::Task<> whenAll(QList<QFuture<void>> futures)
{
    for (const QFuture<void>& future : futures)
        co_await awaitSettled(future);
    for (QFuture<void>& future : futures)
        future.waitForFinished(); // rethrows a stored failure; never blocks here
}

template<typename T>
QCoro::Task<std::conditional_t<std::is_void_v<T>, void, QList<T>>> whenAll(std::vector<QCoro::Task<T>> tasks)
{
    QList<QFuture<T>> futures;
    futures.reserve(static_cast<qsizetype>(tasks.size()));
    for (QCoro::Task<T>& task : tasks)
        futures.append(shareTask(std::move(task)));
    if constexpr (std::is_void_v<T>)
        co_await whenAll(std::move(futures));
    else
        co_return co_await whenAll(std::move(futures));
}

// Different result types: `auto [rarity, catalog, name] = co_await whenAll(a(), b(), c());`
template<typename... T>
QCoro::Task<std::tuple<T...>> whenAll(QCoro::Task<T>... tasks)
    requires(sizeof...(T) > 1 && (!std::is_void_v<T> && ...))
{
    std::tuple<QFuture<T>...> futures{shareTask(std::move(tasks))...};
    co_await std::apply([](auto&... each) -> QCoro::Task<> {
        (co_await awaitSettled(each), ...);
    }, futures);
    // A braced list evaluates left to right, so the first failure is the one rethrown.
    co_return std::apply([](auto&... each) { return std::tuple<T...>{each.result()...}; }, futures);
}

} // namespace kestrovin
