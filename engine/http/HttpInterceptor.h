#pragma once

#include "engine/http/HttpFailure.h"
#include "engine/http/HttpRequest.h"
#include "engine/http/HttpResponse.h"

#include <QCoro/QCoroTask>

namespace kestrovin {

// A hook on every request of one client. The client runs the request steps of its
// interceptors in the order they were added, and on an HttpFailure their error steps in
// the same order.
class HttpInterceptor {
public:
    virtual ~HttpInterceptor();

    // Answers the request to send, changed or not. Throwing refuses it: the exception
    // reaches the caller and nothing is sent.
    virtual QCoro::Task<HttpRequest> onRequest(HttpRequest request);

    // Answers a response to resolve the failure, or throws: the same failure to pass it
    // on, another HttpFailure to pass that on instead. Any other exception goes straight
    // to the caller.
    virtual QCoro::Task<HttpResponse> onError(HttpFailure failure);
};

} // namespace kestrovin
