#pragma once

#include "app/sync/loader/AchievementRow.h"
#include "engine/platform/FolderWatch.h"
#include "engine/state/Container.h"
#include "engine/state/Subscription.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/SteamFolderBuilder.h"

#include <QList>
#include <QString>

#include <memory>

namespace kestrovin::test {

// The road of one unlock on local data: a Steam folder under `home` in which game 440
// runs with a private profile, so its achievements come from the files on disk, and
// the app's own holders from the stats watch to the unlock queue. Steam's keyless
// answers (catalog, global percentages) and the private Community page come from a
// fake server on 127.0.0.1. Only the running game, the content source and the owned
// games are put in place by hand.
class UnlockPathRig {
public:
    static constexpr int appId = 440;
    static constexpr int achievementCount = 40;

    // `statsWatch` opens the watch of the stats folder; empty for the platform's own.
    UnlockPathRig(const QString& home, FolderWatchOpener statsWatch = {});
    ~UnlockPathRig();
    UnlockPathRig(const UnlockPathRig&) = delete;
    UnlockPathRig& operator=(const UnlockPathRig&) = delete;

    // What the unlock-toast overlay does: watch the queue and the refresh loop.
    void start();
    // Whether the queue has seen the running game's first view.
    bool sawFirstView();
    // Rewrites the game's stats file with its first `count` achievements unlocked.
    void writeUnlocked(int count) const;
    QString statsFolder() const;
    QString statsFileName() const;

    QList<AchievementRow> queued();
    // Takes every queued row away again, as the overlay does once their toasts ran.
    void dequeueAll();
    Container& container() { return *m_container; }
    FakeHttpServer& server() { return m_server; }

private:
    FakeHttpServer m_server;
    SteamFolderBuilder m_steam;
    std::unique_ptr<Container> m_container;
    Subscription m_overlayQueue;
    Subscription m_overlayLoop;
};

} // namespace kestrovin::test
