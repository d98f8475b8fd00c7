#include "engine/images/ImageDownloads.h"

#include "engine/http/HttpClient.h"

namespace kestrovin {

namespace {

// The server part of an address: the one client of that server serves it.
QString serverOf(const QUrl& url)
{
    return url.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::FullyEncoded);
}

} // namespace

ImageDownloads::ImageDownloads() = default;

ImageDownloads::~ImageDownloads() = default;

std::shared_ptr<ImageDownloads> ImageDownloads::shared()
{
    static std::weak_ptr<ImageDownloads> instance;
    std::shared_ptr<ImageDownloads> live = instance.lock();
    if (!live) {
        live = std::make_shared<ImageDownloads>();
        instance = live;
    }
    return live;
}

HttpClient& ImageDownloads::clientFor(const QUrl& url)
{
    std::unique_ptr<HttpClient>& client = m_clients[serverOf(url)];
    if (!client) {
        HttpClientOptions options;
        options.responseType = HttpResponseType::bytes;
        client = std::make_unique<HttpClient>(serverOf(url), options);
    }
    return *client;
}

QCoro::Task<HttpResponse> ImageDownloads::fetch(const QUrl& url, const HttpClientOptions& limits, CancelToken cancel)
{
    // Path and query go out exactly as written, percent escapes included.
    HttpRequest request = HttpRequest::get(url.path(QUrl::FullyEncoded));
    request.encodedQuery = url.query(QUrl::FullyEncoded);
    request.responseType = HttpResponseType::bytes;
    request.connectTimeout = limits.connectTimeout;
    request.receiveTimeout = limits.receiveTimeout;
    request.totalTimeout = limits.totalTimeout;
    request.maxBodyBytes = limits.bodyLimits.bytes;
    request.cancelToken = std::move(cancel);
    // Not a coroutine: the client's own task runs on if this set goes meanwhile, and ends
    // as cancelled when its client goes.
    return clientFor(url).send(std::move(request));
}

} // namespace kestrovin
