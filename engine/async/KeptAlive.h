#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <type_traits>
#include <utility>

namespace kestrovin {

// Runs a lambda coroutine with its closure moved into the coroutine's own frame, so the
// captures stay alive until the coroutine ends. A lambda coroutine reads its captures
// through its closure object; when that object is a temporary (called on the spot) or a
// local that goes out of scope first, the coroutine would read freed memory after its
// first suspension. Arguments are taken by value for the same reason.
template<typename Lambda, typename... Args>
auto invokeKeptAlive(Lambda lambda, Args... args) -> std::invoke_result_t<Lambda&, Args...>
{
    co_return co_await std::invoke(lambda, std::move(args)...);
}

// Wraps a lambda coroutine that is stored (in a std::function, a holder, a callback
// set) so that each call runs on its own copy of the closure: the coroutine then
// outlives whatever held the lambda.
template<typename Lambda>
auto keptAlive(Lambda lambda)
{
    return [lambda = std::move(lambda)](auto... args) { return invokeKeptAlive(lambda, std::move(args)...); };
}

} // namespace kestrovin
