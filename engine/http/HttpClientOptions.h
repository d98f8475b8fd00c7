#pragma once

#include "engine/http/HttpResponseType.h"

#include <QtGlobal>

#include <chrono>

namespace kestrovin {

// The longest answer body a client reads, by how the body is decoded. A server that
// answers with more fails the request (HttpFailureKind::bodyTooLarge) instead of
// filling the memory.
struct HttpBodyLimits {
    static constexpr qint64 mebibyte = 1024 * 1024;

    qint64 json = 16 * mebibyte;
    qint64 text = 16 * mebibyte;
    qint64 bytes = 16 * mebibyte;

    qint64 forType(HttpResponseType type) const
    {
        switch (type) {
        case HttpResponseType::json:
            return json;
        case HttpResponseType::text:
            return text;
        case HttpResponseType::bytes:
            return bytes;
        }
        return bytes;
    }
};

// What a client applies to each request that does not say otherwise.
struct HttpClientOptions {
    std::chrono::milliseconds connectTimeout{8000};
    // The longest gap in the answer: restarts with every piece that arrives.
    std::chrono::milliseconds receiveTimeout{8000};
    HttpResponseType responseType = HttpResponseType::json;
    // The longest a whole exchange may take, from sending to the last byte, however
    // steadily the answer trickles in.
    std::chrono::milliseconds totalTimeout{30000};
    HttpBodyLimits bodyLimits;
};

} // namespace kestrovin
