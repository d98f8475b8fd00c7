#pragma once

#include "app/steam/online/CommunityStatsReader.h"
#include "app/sync/check/LibraryScan.h"
#include "app/sync/cache/SnapshotCache.h"
#include "app/sync/cache/SnapshotFile.h"
#include "engine/async/ClockOverride.h"
#include "engine/async/KeptAlive.h"
#include "engine/async/VirtualClock.h"
#include "engine/http/HttpFailure.h"
#include "tests/app/sync/cache/SnapshotFixtures.h"
#include "tests/support/Await.h"
#include "tests/support/FakeStandardDirs.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QList>
#include <QMap>
#include <QPromise>
#include <QSet>

#include <deque>
#include <functional>
#include <memory>
#include <ostream>

namespace kestrovin {

inline void PrintTo(const LibraryScanProgress& event, std::ostream* out)
{
    *out << "(" << event.done << "/" << event.total << ", new " << event.newPlatinums << ", ok " << event.checkedOk;
    if (event.changedAppId)
        *out << ", changed " << *event.changedAppId;
    if (event.stop)
        *out << ", " << enumText(*event.stop).toStdString();
    *out << ")";
}

} // namespace kestrovin

namespace kestrovin::test {

inline const QString X = QStringLiteral("76561197960287930");
inline const QString Y = QStringLiteral("76561197960287931");

inline LibraryScanProgress progress(int done, int total, int newPlatinums, int checkedOk,
                                    std::optional<int> changed = std::nullopt,
                                    std::optional<LibraryScanStop> stop = std::nullopt)
{
    return LibraryScanProgress{done, total, newPlatinums, checkedOk, changed, stop};
}
inline LibraryScanProgress ended(int done, int total, int newPlatinums, int checkedOk, LibraryScanStop stop)
{
    return progress(done, total, newPlatinums, checkedOk, std::nullopt, stop);
}

inline CommunityAchievement page(const QString& name, bool closed, std::optional<qint64> at = std::nullopt)
{
    return CommunityAchievement{name, closed, at};
}

// The Community reader, answering each game's scripted answers in order (then
// CommunityNotFound), and the forced probe reads from their own script. A read made
// with a cancelled token answers CommunityCancelled, as the real reader does.
class FakeCommunity : public CommunityStatsReader {
public:
    struct Call {
        int appId = 0;
        bool force = false;
        qint64 atMs = 0; // monotonic time of the virtual clock
    };

    QCoro::Task<CommunityAnswer> read(QString, int appId, std::optional<CancelToken> cancel, bool force) override
    {
        const Call call{appId, force, Clock::current().monotonicMs()};
        calls.append(call);
        if (beforeAnswer)
            beforeAnswer(call);
        if (cancel && cancel->isCancelled())
            co_return CommunityAnswer(CommunityCancelled{});
        std::deque<CommunityAnswer>& script = force ? probeAnswers : answers[appId];
        CommunityAnswer next = CommunityNotFound{};
        if (!script.empty()) {
            next = script.front();
            script.pop_front();
        }
        if (afterAnswer)
            afterAnswer(call);
        co_return next;
    }

    QList<qint64> readTimes(bool force = false) const
    {
        QList<qint64> times;
        for (const Call& call : calls) {
            if (call.force == force)
                times.append(call.atMs);
        }
        return times;
    }

    QHash<int, std::deque<CommunityAnswer>> answers;
    std::deque<CommunityAnswer> probeAnswers;
    std::function<void(const Call&)> beforeAnswer;
    std::function<void(const Call&)> afterAnswer;
    QList<Call> calls;
};

// The keyless catalog: names per game, or an HTTP failure for the games listed. While
// `held` is set and unfinished, reads wait for it before answering.
struct FakeCatalogs {
    QHash<int, QSet<QString>> names;
    QSet<int> failing;
    QList<std::pair<int, qint64>> calls; // app id, monotonic time
    std::shared_ptr<QPromise<void>> held;

    LibraryScan::CatalogRead reader()
    {
        return [this](int appId) { return read(appId); };
    }

private:
    QCoro::Task<std::optional<GameAchievementCatalog>> read(int appId)
    {
        calls.append({appId, Clock::current().monotonicMs()});
        if (held) {
            const QFuture<void> released = held->future();
            co_await released;
        }
        if (failing.contains(appId)) {
            throw HttpFailure(HttpFailureKind::connectionError, HttpRequest::get(QStringLiteral("/catalog")), std::nullopt,
                              QStringLiteral("connection refused"));
        }
        if (!names.contains(appId))
            co_return std::nullopt;
        co_return GameAchievementCatalog{names.value(appId), {}};
    }
};

// A support folder, the snapshot cache, a virtual clock and the fakes a scan reads.
class ScanFixture {
public:
    // A catalog read may still wait for its turn after a run; it ends within a second.
    ~ScanFixture() { clock.advance(std::chrono::seconds(2)); }

    std::shared_ptr<LibraryScan> makeScan(QString steamId = X)
    {
        auto scan = std::make_shared<LibraryScan>();
        scan->cache = cache;
        scan->communityReader = community;
        scan->getGameAchievements = catalogs.reader();
        scan->steamId = std::move(steamId);
        scan->nameOf = [](int appId) { return QStringLiteral("Library %1").arg(appId); };
        scan->runningAppId = runningAppId;
        return scan;
    }

    // Runs virtual time forward in small steps until `done`, letting worker-thread
    // file reads finish in between.
    void drive(const std::function<bool()>& done)
    {
        using namespace std::chrono_literals;
        for (int step = 0; step < 200'000 && !done(); ++step) {
            spinUntil([&] { return done() || clock.pendingTimerCount() > 0; }, 3000);
            if (!done())
                clock.advance(100ms);
        }
    }

    QList<LibraryScanProgress> run(std::shared_ptr<LibraryScan> scan, QList<int> appIds)
    {
        QList<LibraryScanProgress> events;
        bool finished = false;
        auto runner = [&]() -> QCoro::Task<> {
            QCoro::Task<> scanning = scanLibrary(scan, appIds, [&](const LibraryScanProgress& event) {
                events.append(event);
                return true;
            });
            co_await std::move(scanning);
            finished = true;
        };
        QCoro::Task<> running = invokeKeptAlive(runner);
        drive([&] { return finished; });
        EXPECT_TRUE(finished) << "the scan never ended";
        return events;
    }

    // A fresh script of Community answers, forgetting earlier reads.
    void script(QHash<int, std::deque<CommunityAnswer>> answers, std::deque<CommunityAnswer> probe = {})
    {
        community->calls.clear();
        community->answers = std::move(answers);
        community->probeAnswers = std::move(probe);
    }

    qint64 nowSec() const { return clock.nowMs() / 1000; }

    // A stored snapshot of `names` (all unlocked when `complete`), last written `age`
    // seconds ago by `owner`, confirmed complete when `complete`.
    void store(int appId, qint64 age, std::optional<QString> owner, bool complete, QStringList names = {"A"})
    {
        QList<Achievement> list;
        for (const QString& name : names)
            list.append(stored(name, complete, complete ? std::optional<qint64>(5) : std::nullopt));
        GameSnapshot snapshot = snapshotOf(appId, list, std::move(owner),
                                           complete ? std::optional<CompletionProof>(CompletionProof{100, int(names.size())})
                                                    : std::nullopt);
        snapshot.updatedAt = nowSec() - age;
        const QString directory = await(cache->cacheDirectory());
        await(writeSnapshotFile(SnapshotCache::snapshotFile(directory, appId), snapshot));
    }
    std::optional<GameSnapshot> storedSnapshot(int appId) { return await(cache->readSnapshot(appId)); }

    FakeStandardDirs dirs;
    VirtualClock clock;
    ClockOverride useClock{clock};
    std::shared_ptr<SnapshotCache> cache = std::make_shared<SnapshotCache>();
    std::shared_ptr<FakeCommunity> community = std::make_shared<FakeCommunity>();
    FakeCatalogs catalogs;
    std::optional<int> runningAppId;
};

} // namespace kestrovin::test
