#pragma once

#include "tests/e2e/E2eSteamHome.h"
#include "tests/support/FakeHttpServer.h"

#include <QColor>
#include <QStringList>

#include <memory>

namespace kestrovin::test {

// The fake services of the end-to-end app library, each at the fixed port that library
// has built in: the Steam Web API, the Community stats pages, the CDN icons, the store
// assets, and the content server (index with an ETag, sealed game documents with tags
// and hints, "/report", "/request", the session server "/session" and the Web API calls
// it relays). Every answer is made from the Steam home's games.
class E2eServers {
public:
    explicit E2eServers(const E2eSteamHome& home);

    FakeHttpServer& webApi() { return *m_webApi; }
    FakeHttpServer& community() { return *m_community; }
    FakeHttpServer& cdn() { return *m_cdn; }
    FakeHttpServer& storeAssets() { return *m_storeAssets; }
    FakeHttpServer& content() { return *m_content; }

    // The plain colours of a game's store capsule (and hero) and of its store header.
    static QColor capsuleColor(const E2eGame& game);
    static QColor headerColor(const E2eGame& game);

    // "<server> <method> <path>" of every request no route took, on any server.
    QStringList unrouted() const;
    int requestCount() const;

private:
    void serveWebApi(FakeHttpServer& server);

    const E2eSteamHome& m_home;
    std::unique_ptr<FakeHttpServer> m_webApi;
    std::unique_ptr<FakeHttpServer> m_community;
    std::unique_ptr<FakeHttpServer> m_cdn;
    std::unique_ptr<FakeHttpServer> m_storeAssets;
    std::unique_ptr<FakeHttpServer> m_content;
};

} // namespace kestrovin::test
