// The whole program (the real host on the end-to-end app library, under Xvfb) run for a
// while against servers that misbehave, then its peak resident memory and what each
// server saw, printed as "@@ <name> <value>" lines. Modes:
//
//  - "chunked": every service answers every request 200 with a body of 200 MB, chunked,
//    sent as fast as the machine allows (goal: a peak well under 200 MB);
//  - "closing": the same with status 503 and a body that ends when the connection closes;
//  - "rate-limit": every service answers as the end-to-end road's fakes do, except the
//    Community pages, which answer 429 with "retry-after: 120" at once and then a body
//    of one byte every 2 s (goal: one Community request, then the back-off);
//  - "images": every service answers as the road's fakes do, except the two image
//    servers (the CDN icons and the store assets), which answer every request 200 with
//    a body of 200 MB, chunked (goal: a peak under 200 MB). Each image server reports
//    the most requests it had open at once.
//
// KESTROVIN_PROBE_WINDOW=<width>x<height> sets the window to that size once it shows.
// It runs under a temporary HOME holding the road's Steam home. With
// KESTROVIN_PROBE_SCREENSHOT set to a file name it saves the screen there at the end.
//
//   xvfb-run -a -s "-screen 0 1440x900x24" build-rel/bin/bench_http_flood chunked 30
#include "host/HostApplication.h"
#include "tests/e2e/E2eServers.h"
#include "tests/e2e/E2eSteamHome.h"
#include "tests/support/StreamingHttpServer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <memory>
#include <vector>

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

// "VmHWM" (the peak) or "VmRSS" of this process, in KiB.
qint64 residentKib(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void report(const char* name, qint64 value)
{
    std::printf("@@ %s %lld\n", name, static_cast<long long>(value));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("chunked");
    const int seconds = argc > 2 ? QByteArray(argv[2]).toInt() : 30;
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qunsetenv("CRASH_REPORT_DSN");
    qputenv("KESTROVIN_APPEARANCE", "dark");
    QApplication application(argc, argv);
    QDir().mkpath(home.path() + QStringLiteral("/Downloads"));
    E2eSteamHome steam(home.path());
    steam.write();

    const char* names[] = {"web_api", "community", "cdn", "store_assets", "content"};
    std::vector<std::unique_ptr<StreamingHttpServer>> floods;
    std::unique_ptr<E2eServers> road;
    if (mode == QLatin1String("rate-limit")) {
        road = std::make_unique<E2eServers>(steam);
        StreamingHttpServer::Answer limited{429, {{"retry-after", "120"}}, StreamingHttpServer::Framing::chunked, 1000, 1};
        limited.pieceInterval = std::chrono::seconds(2);
        floods.push_back(std::make_unique<StreamingHttpServer>(limited));
        // The Community pages come from the trickling server, every other service from the road's.
        QByteArray ports = qgetenv("KESTROVIN_E2E_PORTS");
        ports.replace(QByteArray("community=") + QByteArray::number(road->community().port()),
                      QByteArray("community=") + QByteArray::number(floods.front()->port()));
        qputenv("KESTROVIN_E2E_PORTS", ports);
    } else if (mode == QLatin1String("images")) {
        road = std::make_unique<E2eServers>(steam);
        QByteArray ports = qgetenv("KESTROVIN_E2E_PORTS");
        const std::pair<const char*, quint16> images[] = {{"cdn", road->cdn().port()},
                                                          {"store_assets", road->storeAssets().port()}};
        for (const auto& [name, port] : images) {
            floods.push_back(std::make_unique<StreamingHttpServer>(StreamingHttpServer::Answer{
                200, {{"content-type", "image/jpeg"}}, StreamingHttpServer::Framing::chunked, 200ll * 1000 * 1000}));
            ports.replace(QByteArray(name) + '=' + QByteArray::number(port),
                          QByteArray(name) + '=' + QByteArray::number(floods.back()->port()));
        }
        qputenv("KESTROVIN_E2E_PORTS", ports);
    } else {
        const bool chunked = mode == QLatin1String("chunked");
        QStringList ports;
        for (const char* name : names) {
            floods.push_back(std::make_unique<StreamingHttpServer>(StreamingHttpServer::Answer{
                chunked ? 200 : 503, {{"content-type", "application/json"}},
                chunked ? StreamingHttpServer::Framing::chunked : StreamingHttpServer::Framing::closeDelimited,
                200ll * 1000 * 1000}));
            ports << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(floods.back()->port());
        }
        qputenv("KESTROVIN_E2E_PORTS", ports.join(QLatin1Char(',')).toLatin1());
    }

    const QStringList window = qEnvironmentVariable("KESTROVIN_PROBE_WINDOW").split(QLatin1Char('x'));
    if (window.size() == 2) {
        // Kept at that size through the program's start, which places the window itself.
        auto* sizing = new QTimer(&application);
        QObject::connect(sizing, &QTimer::timeout, &application, [window] {
            const QSize wanted(window[0].toInt(), window[1].toInt());
            for (QWindow* shown : QGuiApplication::topLevelWindows()) {
                if (shown->isVisible() && shown->type() == Qt::Window && shown->size() != wanted)
                    shown->resize(wanted);
            }
        });
        sizing->start(200);
    }

    QTimer::singleShot(seconds * 1000, &application, [&] {
        const QString screenshot = qEnvironmentVariable("KESTROVIN_PROBE_SCREENSHOT");
        if (!screenshot.isEmpty() && QGuiApplication::primaryScreen())
            QGuiApplication::primaryScreen()->grabWindow(0).save(screenshot);
        report("peak_rss_kib", residentKib("VmHWM:"));
        report("rss_kib", residentKib("VmRSS:"));
        if (road && mode == QLatin1String("images")) {
            report("cdn_requests", floods[0]->requestCount());
            report("cdn_most_at_once", floods[0]->mostAtOnce());
            report("store_assets_requests", floods[1]->requestCount());
            report("store_assets_most_at_once", floods[1]->mostAtOnce());
        } else if (road) {
            report("community_requests", floods.front()->requestCount());
            report("other_requests", road->requestCount());
        } else {
            for (std::size_t i = 0; i < floods.size(); ++i) {
                std::printf("@@ %s_requests %d body_bytes_sent %lld\n", names[i], floods[i]->requestCount(),
                            static_cast<long long>(floods[i]->bodyBytesSent()));
            }
            std::fflush(stdout);
        }
        application.quit();
    });
    return host::runMainLoop(application, QStringLiteral(KESTROVIN_E2E_APP_LIBRARY));
}
