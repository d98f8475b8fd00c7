#pragma once

#include "engine/http/HttpInterceptor.h"
#include "engine/http/HttpStepQueue.h"

namespace kestrovin {

// An interceptor whose request steps run one at a time in the order requests arrive,
// each finishing before the next starts; its error steps likewise, in a queue of their
// own. Subclasses write handleRequest and handleError.
class QueuedHttpInterceptor : public HttpInterceptor {
public:
    QCoro::Task<HttpRequest> onRequest(HttpRequest request) final;
    QCoro::Task<HttpResponse> onError(HttpFailure failure) final;

protected:
    virtual QCoro::Task<HttpRequest> handleRequest(HttpRequest request);
    virtual QCoro::Task<HttpResponse> handleError(HttpFailure failure);

private:
    HttpStepQueue m_requestSteps;
    HttpStepQueue m_errorSteps;
};

} // namespace kestrovin
