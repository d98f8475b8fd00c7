#pragma once

#include "engine/async/AsyncSemaphore.h"
#include "engine/http/HttpClientOptions.h"
#include "engine/http/HttpFailure.h"
#include "engine/http/HttpFormatError.h"
#include "engine/http/HttpInterceptor.h"
#include "engine/http/HttpRequest.h"
#include "engine/http/HttpResponse.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>

#include <memory>
#include <vector>

class QNetworkAccessManager;

namespace kestrovin {

// The one way the program speaks HTTP: a client bound to one base URL. It follows no
// redirect (a 3xx is handed back with its "location" header for the caller to judge),
// keeps no cookies and no cache, adds no headers of its own, and verifies HTTPS servers
// against the process-wide HttpsTrust.
//
// Every exchange is bounded in time (connect, the gap between pieces of the answer, and
// the whole exchange) and in size (the body limit of its response type); a large body is
// decoded in a background worker. At most `connectionsPerClient` exchanges run at once;
// a request beyond them waits for one to end, and its limits start only then.
//
// send() answers the response of an accepted status, or throws HttpFailure (with the
// answer when one came) or HttpFormatError (an accepted answer whose body does not
// decode). Used on the thread that made the client.
class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(QString baseUrl, HttpClientOptions options = {}, QObject* parent = nullptr);
    ~HttpClient() override;

    const QString& baseUrl() const { return m_baseUrl; }
    const HttpClientOptions& options() const { return m_options; }

    void addInterceptor(std::shared_ptr<HttpInterceptor> interceptor);
    const std::vector<std::shared_ptr<HttpInterceptor>>& interceptors() const { return m_interceptors; }

    QCoro::Task<HttpResponse> send(HttpRequest request);

    // Qt opens at most six HTTP/1.1 connections to one host and queues further requests
    // inside, where their limits would run while they cannot even start.
    static constexpr int connectionsPerClient = 6;

    // The address a request goes to: base URL, path and percent-encoded query.
    QUrl urlFor(const HttpRequest& request) const;

private:
    QCoro::Task<HttpResponse> transmit(HttpRequest request);

    QString m_baseUrl;
    HttpClientOptions m_options;
    QNetworkAccessManager* m_network;
    quint64 m_trustGeneration;
    AsyncSemaphore m_connections{connectionsPerClient};
    std::vector<std::shared_ptr<HttpInterceptor>> m_interceptors;
};

} // namespace kestrovin
