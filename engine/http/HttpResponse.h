#pragma once

#include "engine/http/HttpHeaders.h"
#include "engine/http/HttpRequest.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

namespace kestrovin {

// An answer as it came back, with its body decoded the way the request asked:
// `json` for JSON, `text` for text; `body` always holds the raw bytes.
struct HttpResponse {
    HttpRequest request; // as sent, after the interceptors
    int status = 0;
    HttpHeaders headers;
    QByteArray body;
    QJsonValue json;
    QString text;

    std::optional<QString> header(const QString& name) const { return headers.value(name); }
};

} // namespace kestrovin
