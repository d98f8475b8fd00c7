#pragma once

#include "engine/http/HttpClient.h"

#include <QString>

#include <memory>

namespace kestrovin {

// Every HTTP client of the app comes from here: bound to one base URL, 8 s to connect
// and 8 s between pieces of the answer, 30 s for the whole exchange, answers of at most
// 16 MiB, bodies decoded as JSON unless a request asks otherwise, no default headers
// and no interceptors until a caller adds some. Redirects
// are handed back, never followed, so nothing a client adds to a request (a bearer
// token above all) can be carried to another origin.
std::unique_ptr<HttpClient> createApiHttpClient(const QString& baseUrl);

} // namespace kestrovin
