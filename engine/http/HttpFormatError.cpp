/*
 * Builds HttpFormatError's message from the answer's method, path and status and the reason,
 * without its body or headers.
 */
#include "engine/http/HttpFormatError.h"

namespace kestrovin {

// Example: GET /items, status 200, reason "invalid JSON" gives "GET /items: status 200 with
// invalid JSON".
HttpFormatError::HttpFormatError(HttpResponse response, const QString& reason)
    : m_response(std::move(response))
    , m_message(QStringLiteral("%1 %2: status %3 with %4")
                    .arg(QString::fromLatin1(m_response.request.method), m_response.request.path)
                    .arg(m_response.status)
                    .arg(reason))
    , m_what(m_message.toUtf8())
{
}

} // namespace kestrovin
