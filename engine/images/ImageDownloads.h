#pragma once

#include "engine/http/CancelToken.h"
#include "engine/http/HttpClientOptions.h"
#include "engine/http/HttpResponse.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <map>
#include <memory>

namespace kestrovin {

class HttpClient;

// The image downloads of the process, through one HTTP client per server (scheme, host
// and port): at most HttpClient::connectionsPerClient run at once to one server, the
// others wait in arrival order, and a download's time limits start only when it starts,
// never while it waits. Every image cache shares one set by default, so a grid of covers,
// a page's header and the showcase's covers queue together. Used on the UI thread.
class ImageDownloads {
public:
    ImageDownloads();
    ~ImageDownloads();
    ImageDownloads(const ImageDownloads&) = delete;
    ImageDownloads& operator=(const ImageDownloads&) = delete;

    // The process's set: made on first use, kept while someone holds it.
    static std::shared_ptr<ImageDownloads> shared();

    // GET of `url` exactly as written, within the time and size limits of `limits` (its
    // bytes limit is the body's); `cancel` takes a waiting download out of its queue, or
    // aborts a running one. Throws HttpFailure.
    QCoro::Task<HttpResponse> fetch(const QUrl& url, const HttpClientOptions& limits, CancelToken cancel);

private:
    HttpClient& clientFor(const QUrl& url);

    std::map<QString, std::unique_ptr<HttpClient>> m_clients;
};

} // namespace kestrovin
