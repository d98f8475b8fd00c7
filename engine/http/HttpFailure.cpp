/*
 * Builds an HttpFailure whose message holds only the request's method and path and the reason, and
 * whose what() text is that message in UTF-8.
 */
#include "engine/http/HttpFailure.h"

namespace kestrovin {

// The message reads m_request rather than request, which was already moved from; m_request is
// declared before m_message, so it is set by then.
HttpFailure::HttpFailure(HttpFailureKind kind, HttpRequest request, std::optional<HttpResponse> response, const QString& reason,
                         std::optional<HttpResponse> answerHead)
    : m_kind(kind)
    , m_request(std::move(request))
    , m_response(std::move(response))
    , m_answerHead(std::move(answerHead))
    , m_message(QStringLiteral("%1 %2: %3").arg(QString::fromLatin1(m_request.method), m_request.path, reason))
    , m_what(m_message.toUtf8())
{
}

} // namespace kestrovin
