/*
 * Runs the request and error hooks of an interceptor through two separate step queues, then hands
 * each one to the virtual handler.
 */
#include "engine/http/QueuedHttpInterceptor.h"

namespace kestrovin {

QCoro::Task<HttpRequest> QueuedHttpInterceptor::onRequest(HttpRequest request)
{
    // The turn is held until the handler's result has been awaited, so the next queued request
    // waits for this one to finish.
    auto turn = co_await m_requestSteps.waitForTurn();
    co_return co_await handleRequest(std::move(request));
}

QCoro::Task<HttpResponse> QueuedHttpInterceptor::onError(HttpFailure failure)
{
    auto turn = co_await m_errorSteps.waitForTurn();
    co_return co_await handleError(std::move(failure));
}

QCoro::Task<HttpRequest> QueuedHttpInterceptor::handleRequest(HttpRequest request)
{
    // The default handlers pass straight through to the base interceptor.
    return HttpInterceptor::onRequest(std::move(request));
}

QCoro::Task<HttpResponse> QueuedHttpInterceptor::handleError(HttpFailure failure)
{
    return HttpInterceptor::onError(std::move(failure));
}

} // namespace kestrovin
