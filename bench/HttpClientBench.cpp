// Sequential small GETs against the in-process fake server on loopback: the time one
// request costs the client (plus a trivial server) when the network costs nothing.
#include "engine/http/HttpClient.h"
#include "tests/support/Await.h"
#include "tests/support/FakeHttpServer.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

void sequentialSmallGets(benchmark::State& state)
{
    FakeHttpServer server;
    server.on("GET", "/ping", FakeHttpAnswer::json(R"({"ok":true})"));
    HttpClient client(server.baseUrl());
    // The first request opens the connection before any timing starts, so no sample pays the
    // connect, and the connections counter includes this one.
    await(client.send(HttpRequest::get(QStringLiteral("/ping")))); // open the connection

    const int requests = static_cast<int>(state.range(0));
    std::vector<double> micros;
    // Reserving room for four passes' worth of samples keeps push_back from reallocating inside
    // the timed loop.
    micros.reserve(static_cast<size_t>(requests) * 4);
    for (auto _ : state) {
        for (int i = 0; i < requests; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const HttpResponse answer = await(client.send(HttpRequest::get(QStringLiteral("/ping"))));
            micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            benchmark::DoNotOptimize(answer.status);
        }
    }
    std::sort(micros.begin(), micros.end());
    // After sorting, the sample at index size/2 is the median and the one at size*9/10 is the 90th
    // percentile; with 1000 samples these are indices 500 and 900.
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p90_us"] = micros[micros.size() * 9 / 10];
    state.counters["connections"] = server.connectionCount();
    state.SetItemsProcessed(static_cast<int64_t>(micros.size()));
}

} // namespace

// Iterations(1) runs the outer loop once, so Arg(1000) yields exactly 1000 timed requests.
BENCHMARK(sequentialSmallGets)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
