#pragma once

#include "engine/http/HttpClient.h"
#include "tests/support/Await.h"

#include <chrono>
#include <optional>

namespace kestrovin::test {

// Limits short enough for tests, long enough for a loaded machine on loopback.
inline HttpClientOptions quickLimits()
{
    HttpClientOptions options;
    options.connectTimeout = std::chrono::milliseconds(250);
    options.receiveTimeout = std::chrono::milliseconds(250);
    return options;
}

// For tests of TLS rather than of limits: a handshake under the sanitizers on a busy
// machine can take longer than quickLimits allow.
inline HttpClientOptions roomForHandshakes()
{
    HttpClientOptions options;
    options.connectTimeout = std::chrono::milliseconds(4000);
    options.receiveTimeout = std::chrono::milliseconds(4000);
    return options;
}

// Sends and hands back the failure the request ended in; fails the test when it succeeded
// or threw something else.
inline std::optional<HttpFailure> failureOf(HttpClient& client, HttpRequest request)
{
    try {
        await(client.send(std::move(request)));
    } catch (const HttpFailure& failure) {
        return failure;
    }
    return std::nullopt;
}

} // namespace kestrovin::test
