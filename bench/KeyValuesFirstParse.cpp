// The first parse in a fresh process: reads the given files into memory, then parses
// each once (binary KeyValues for ".bin", text VDF otherwise) and prints the time of
// that one pass. Nothing has run before it, so it pays what a new process pays: cold
// caches, the first calls into Qt, the heap growing. Run it once per process:
//     bench_keyvalues_first_parse FILE...
// vdf_python_compare.py runs it in new processes beside python3-vdf's first parse.
#include "app/steam/local/BinaryKeyValuesParser.h"
#include "app/steam/local/KeyValue.h"
#include "app/steam/local/TextVdfParser.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <chrono>
#include <cstdio>

#include <sys/resource.h>
#include <time.h>

using namespace kestrovin;

namespace {

// The process's processor time (user and system, so page faults count): on a machine
// shared with other work it varies far less than the time on the wall.
double processorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

} // namespace

int main(int argc, char** argv)
{
    QList<QByteArray> binaries;
    QList<QString> texts;
    qint64 bytes = 0;
    for (int i = 1; i < argc; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        const QByteArray data = file.readAll();
        bytes += data.size();
        if (file.fileName().endsWith(QStringLiteral(".bin")))
            binaries << data;
        else
            texts << QString::fromUtf8(data);
    }
    // The first pass is the figure; the second, in the same process, shows what of it
    // was the cost of a cold start.
    for (const char* pass : {"first", "second"}) {
        const long faultsBefore = minorFaults();
        const double processorStart = processorSeconds();
        const auto start = std::chrono::steady_clock::now();
        qsizetype entries = 0;
        for (const QByteArray& data : binaries)
            entries += parseBinaryKeyValues(data).size();
        for (const QString& text : texts)
            entries += parseTextVdf(text).size();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double seconds = processorSeconds() - processorStart;
        std::printf("%lld bytes %.3f ms %.2f MB/s (%s pass, processor time; %.3f ms on the wall; %lld root entries; "
                    "%ld page faults)\n",
                    (long long)bytes, seconds * 1e3, double(bytes) / seconds / 1e6, pass, wall * 1e3,
                    (long long)entries, minorFaults() - faultsBefore);
    }
    return 0;
}
