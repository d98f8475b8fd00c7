#pragma once

// Figures the benches report beside Google Benchmark's own: percentiles of timed frames
// and lines of /proc/self/status.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace kestrovin::bench {

// p50, p99 and the maximum of the samples (nanoseconds), in milliseconds.
inline void reportPercentiles(benchmark::State& state, std::vector<qint64>& nanos)
{
    if (nanos.empty())
        return;
    std::sort(nanos.begin(), nanos.end());
    state.counters["p50_ms"] = nanos[nanos.size() / 2] / 1e6;
    state.counters["p99_ms"] = nanos[std::min(nanos.size() - 1, nanos.size() * 99 / 100)] / 1e6;
    state.counters["max_ms"] = nanos.back() / 1e6;
}

// Mebibytes of a kibibyte line of /proc/self/status ("VmRSS:", "VmHWM:").
inline double statusMiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

} // namespace kestrovin::bench
