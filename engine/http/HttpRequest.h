#pragma once

#include "engine/http/CancelToken.h"
#include "engine/http/HttpHeaders.h"
#include "engine/http/HttpResponseType.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>

namespace kestrovin {

// One request as the caller describes it. The path, percent-encoded, is appended to the
// client's base URL as it is.
// Options left unset take the client's.
struct HttpRequest {
    QByteArray method = "GET";
    QString path;
    HttpHeaders headers;
    // Values are sent percent-encoded, so a "+" arrives as "+", never as a blank.
    QMap<QString, QString> query;
    // A query already percent-encoded (from an address taken whole), sent exactly as
    // written when `query` is empty.
    QString encodedQuery;
    QByteArray body;
    // Free-form marks for interceptors and callers; never sent.
    QVariantMap extra;

    std::optional<HttpResponseType> responseType;
    // Which statuses count as an answer; unset accepts 200-299 only. Any other status
    // fails the request with an HttpFailure that carries the answer.
    std::function<bool(int status)> acceptStatus;
    // Which statuses' bodies are read; unset reads the body of every status. An answer of
    // any other status ends as soon as its status and headers are in: it comes with an
    // empty body, and the rest of it is never read (a rate limit or a redirect decides
    // without its page, however large or slow that page is).
    std::function<bool(int status)> bodyWanted;
    std::optional<CancelToken> cancelToken;
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> receiveTimeout;
    std::optional<std::chrono::milliseconds> totalTimeout;
    // The longest body accepted; unset takes the client's limit for the response type.
    std::optional<qint64> maxBodyBytes;

    static HttpRequest get(QString path);
    static HttpRequest post(QString path);

    // Sends the object as compact JSON with "content-type: application/json".
    void setJsonBody(const QJsonObject& object);
    // For JSON whose key order matters, written by the caller.
    void setJsonBody(QByteArray compactJson);

    bool accepts(int status) const;
    static bool isSuccess(int status) { return status >= 200 && status <= 299; }
    static bool anyStatus(int) { return true; }
};

} // namespace kestrovin
