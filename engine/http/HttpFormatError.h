#pragma once

#include "engine/http/HttpResponse.h"

#include <QByteArray>
#include <QString>

#include <exception>

namespace kestrovin {

// An accepted answer whose body does not decode the way the request asked (not UTF-8,
// not JSON). Like HttpFailure, its message never quotes the body or a header.
class HttpFormatError : public std::exception {
public:
    HttpFormatError(HttpResponse response, const QString& reason);

    const HttpResponse& response() const { return m_response; }
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    HttpResponse m_response;
    QString m_message;
    QByteArray m_what;
};

} // namespace kestrovin
