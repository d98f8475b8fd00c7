/*
 * Default steps that pass the request on unchanged and rethrow the failure as it came.
 */
#include "engine/http/HttpInterceptor.h"

namespace kestrovin {

HttpInterceptor::~HttpInterceptor() = default;

QCoro::Task<HttpRequest> HttpInterceptor::onRequest(HttpRequest request)
{
    co_return request;
}

QCoro::Task<HttpResponse> HttpInterceptor::onError(HttpFailure failure)
{
    throw failure;
    // Never reached; it only makes this function a coroutine.
    co_return HttpResponse{};
}

} // namespace kestrovin
