/*
 * Shared helpers for the progress tests: builders for matching achievement lists, a log capture,
 * fake Web API and community sources that back a PlayerStatsQueue, and a snapshot cache fixture
 * with its own folder and virtual clock. The queues made by FakeStatsSources call back into the
 * sources through lambdas that capture this, so the sources must outlive every queue built from
 * them. CacheFixture installs its clock while it lives, so cache timestamps follow the virtual
 * time.
 */
#pragma once

#include "app/core/AppLog.h"
#include "app/steam/online/PlayerAchievement.h"
#include "app/sync/progress/PlayerStatsQueue.h"
#include "app/sync/cache/SnapshotCache.h"
#include "app/sync/cache/SnapshotFile.h"
#include "engine/async/ClockOverride.h"
#include "engine/async/SharedFuture.h"
#include "engine/async/VirtualClock.h"
#include "tests/support/Await.h"
#include "tests/support/FakeStandardDirs.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QHash>
#include <QPromise>

#include <map>
#include <memory>
#include <vector>

namespace kestrovin::test {

inline const QString X = QStringLiteral("76561197960287930");
inline const QString Y = QStringLiteral("76561197960287931");

// Every log line written while it lives.
struct ProgressLogCapture {
    std::shared_ptr<CapturingLogSink> sink = std::make_shared<CapturingLogSink>();
    // Declared after sink, which it registers.
    LogSinkRegistration registration{sink};
};

// The first `achieved` entries are unlocked, with times 1'600'000'000 plus the index. For example,
// statsOf(2, 3) gives ACH_0 at 1600000000, ACH_1 at 1600000001 and ACH_2 locked with no time.
inline QList<PlayerAchievement> statsOf(int achieved, int total)
{
    QList<PlayerAchievement> stats;
    for (int i = 0; i < total; ++i)
        stats.append(PlayerAchievement{QStringLiteral("ACH_%1").arg(i), i < achieved,
                                       i < achieved ? std::optional<qint64>(1'600'000'000 + i) : std::nullopt});
    return stats;
}

// Uses the same ACH_i names as statsOf, so the two lists match by API name. The "Title i" display
// names let tests check that stored texts survive a refresh.
inline QList<Achievement> achievementsOf(int unlocked, int total)
{
    QList<Achievement> list;
    for (int i = 0; i < total; ++i) {
        Achievement achievement;
        achievement.apiName = QStringLiteral("ACH_%1").arg(i);
        achievement.displayName = QStringLiteral("Title %1").arg(i);
        achievement.unlocked = i < unlocked;
        list.append(achievement);
    }
    return list;
}

// The Web API and Community ends of a player-stats queue. Each read is recorded with
// the clock's time when it started; reads may be held until released.
struct FakeStatsSources {
    struct Call {
        int appId;
        bool scan;
        qint64 atMs;
    };

    std::vector<Call> calls;
    // Games without an entry get an empty list from value().
    QHash<int, QList<PlayerAchievement>> answers;
    // Rethrown after the hold, so a failing held read keeps its slot until it is released.
    std::map<int, std::exception_ptr> failures;
    QHash<int, CommunityStatsAnswer> community; // default: not served, no error
    int communityCalls = 0;
    int answered = 0; // web reads that got past their hold
    bool hold = false;
    // One promise per held read, in start order; release(index) counts from the first one.
    std::vector<std::shared_ptr<QPromise<void>>> held;

    QCoro::Task<QList<PlayerAchievement>> webRead(int appId, bool scan)
    {
        // Recorded before the hold, so atMs is the moment the queue let the read begin.
        calls.push_back(Call{appId, scan, Clock::current().monotonicMs()});
        if (hold) {
            auto promise = std::make_shared<QPromise<void>>();
            promise->start();
            held.push_back(promise);
            QFuture<void> released = promise->future();
            co_await released;
        }
        ++answered;
        if (const auto it = failures.find(appId); it != failures.end())
            std::rethrow_exception(it->second);
        co_return answers.value(appId);
    }
    QCoro::Task<CommunityStatsAnswer> communityRead(int appId)
    {
        ++communityCalls;
        // Games without an entry get a default answer, which is not served and has no error.
        co_return community.value(appId);
    }
    void release(size_t index) { held.at(index)->finish(); }
    // Finishes only the promises still pending, so it can run after single releases.
    void releaseAll()
    {
        for (const auto& promise : held)
            if (!promise->future().isFinished())
                promise->finish();
    }

    // Spacing is 1000 ms, and the account defaults to X. The Web API lambda ignores the account id
    // it is given.
    std::shared_ptr<PlayerStatsQueue> queue(const QString& steamId = X)
    {
        return std::make_shared<PlayerStatsQueue>(
            Clock::Duration(1000), [this](QString, int appId, bool scan) { return webRead(appId, scan); },
            [this](int appId) { return communityRead(appId); }, steamId);
    }
};

// A snapshot cache in a folder of its own, on a virtual clock.
struct CacheFixture {
    FakeStandardDirs dirs;
    VirtualClock clock;
    ClockOverride clockOverride{clock};
    std::shared_ptr<SnapshotCache> cache = std::make_shared<SnapshotCache>();
    QString directory;

    // Awaits the cache folder at construction so store can write into it straight away.
    CacheFixture() { directory = await(cache->cacheDirectory()); }

    // Virtual wall time in seconds, the unit snapshots use for updatedAt.
    qint64 now() const { return clock.nowMs() / 1000; }

    // Writes the snapshot file directly, bypassing the cache's own update path, with "web" as its
    // source.
    void store(int appId, QList<Achievement> achievements, qint64 updatedAt, std::optional<QString> owner = std::nullopt,
               std::optional<CompletionProof> completion = std::nullopt)
    {
        GameSnapshot snapshot{appId, QStringLiteral("Stored %1").arg(appId), std::move(achievements), updatedAt,
                              QStringLiteral("web"), std::move(owner), completion};
        await(writeSnapshotFile(SnapshotCache::snapshotFile(directory, appId), snapshot));
    }
    std::optional<GameSnapshot> stored(int appId) { return await(cache->readSnapshot(appId)); }

    // Makes every write of the game fail: its temporary file cannot be created.
    void blockWrites(int appId)
    {
        // Creates a directory at the path of the temporary file.
        QDir().mkpath(SnapshotCache::snapshotFile(directory, appId) + QStringLiteral(".tmp"));
    }
};

// Lets a QFuture be passed to the tests' await helper, which takes tasks.
template<typename T>
QCoro::Task<T> awaitFuture(QFuture<T> future)
{
    co_return co_await future;
}

} // namespace kestrovin::test
