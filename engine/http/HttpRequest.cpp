/*
 * Builds GET and POST requests, sets JSON bodies, and tests statuses with acceptStatus when set,
 * else 200-299.
 */
#include "engine/http/HttpRequest.h"

#include <QJsonDocument>

namespace kestrovin {

HttpRequest HttpRequest::get(QString path)
{
    HttpRequest request;
    request.method = "GET";
    request.path = std::move(path);
    return request;
}

HttpRequest HttpRequest::post(QString path)
{
    HttpRequest request;
    request.method = "POST";
    request.path = std::move(path);
    return request;
}

void HttpRequest::setJsonBody(const QJsonObject& object)
{
    // QJsonObject keeps its keys sorted, so this overload cannot keep a caller's key order; the
    // QByteArray overload does.
    setJsonBody(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void HttpRequest::setJsonBody(QByteArray compactJson)
{
    body = std::move(compactJson);
    // set rather than add, so an earlier content-type, in any case, is replaced instead of sent
    // twice.
    headers.set(QStringLiteral("content-type"), QStringLiteral("application/json"));
}

bool HttpRequest::accepts(int status) const
{
    return acceptStatus ? acceptStatus(status) : isSuccess(status);
}

} // namespace kestrovin
