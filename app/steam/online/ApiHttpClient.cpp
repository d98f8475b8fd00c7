#include "app/steam/online/ApiHttpClient.h"

namespace kestrovin {

std::unique_ptr<HttpClient> createApiHttpClient(const QString& baseUrl)
{
    HttpClientOptions options;
    options.connectTimeout = std::chrono::seconds(8);
    options.receiveTimeout = std::chrono::seconds(8);
    options.responseType = HttpResponseType::json;
    return std::make_unique<HttpClient>(baseUrl, options);
}

} // namespace kestrovin
