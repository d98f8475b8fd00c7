#pragma once

#include "app/steam/online/ProxySessionToken.h"
#include "engine/http/HttpClient.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace kestrovin {

// Mints session tokens with POST "/session" on the content server.
class ProxySessionClient {
public:
    // `http` is a plain client on the content server base, without interceptors.
    explicit ProxySessionClient(std::unique_ptr<HttpClient> http);

    HttpClient& http() const { return *m_http; }

    // Throws ProxySessionUnavailable for every failure, after logging it.
    QCoro::Task<ProxySessionToken> requestSessionToken(QString installationId, QString steamId);

    // Reads the answer of an accepted "/session" request; throws JsonFormatError for
    // any other shape. `nowMs` is the wall-clock time of minting.
    static ProxySessionToken readSessionAnswer(const QJsonValue& body, qint64 nowMs);

private:
    std::unique_ptr<HttpClient> m_http;
};

} // namespace kestrovin
