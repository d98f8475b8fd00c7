#include "app/steam/online/ApiHttpClient.h"

namespace kestrovin {

std::unique_ptr<HttpClient> createApiHttpClient(const QString& baseUrl)
{
    HttpClientOptions options;
    options.connectTimeout = std::chrono::seconds(8);
    options.receiveTimeout = std::chrono::seconds(8);
    options.totalTimeout = std::chrono::seconds(30);
    // The default body limits (16 MiB for JSON, text and bytes) stay: no answer of the
    // app's servers comes near them, and the content server's cap is the same.
    options.responseType = HttpResponseType::json;
    return std::make_unique<HttpClient>(baseUrl, options);
}

} // namespace kestrovin
