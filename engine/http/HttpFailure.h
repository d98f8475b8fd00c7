#pragma once

#include "engine/http/HttpFailureKind.h"
#include "engine/http/HttpRequest.h"
#include "engine/http/HttpResponse.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

namespace kestrovin {

// A request that did not end in an accepted answer. It carries the request and the
// answer when one came, but its message names only the method, the path and what went
// wrong: header values, query values and bodies may hold tokens and must never reach a
// log line or a crash report through it.
class HttpFailure : public std::exception {
public:
    HttpFailure(HttpFailureKind kind, HttpRequest request, std::optional<HttpResponse> response, const QString& reason,
                std::optional<HttpResponse> answerHead = std::nullopt);

    HttpFailureKind kind() const { return m_kind; }
    const HttpRequest& request() const { return m_request; }
    const std::optional<HttpResponse>& response() const { return m_response; }
    // The status and headers of an answer whose body was refused unread (bodyTooLarge):
    // what the server said, without a body. response() stays empty for such a failure.
    const std::optional<HttpResponse>& answerHead() const { return m_answerHead; }
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    HttpFailureKind m_kind;
    HttpRequest m_request;
    std::optional<HttpResponse> m_response;
    std::optional<HttpResponse> m_answerHead;
    QString m_message;
    QByteArray m_what;
};

} // namespace kestrovin
