#pragma once

#include "engine/http/HttpResponseType.h"

#include <chrono>

namespace kestrovin {

// What a client applies to each request that does not say otherwise.
struct HttpClientOptions {
    std::chrono::milliseconds connectTimeout{8000};
    std::chrono::milliseconds receiveTimeout{8000};
    HttpResponseType responseType = HttpResponseType::json;
};

} // namespace kestrovin
