/*
 * Runs one library check. scanLibrary gets a plan from planScan, then checks its games one at a
 * time with checkGame. checkGame paces Community page reads, retries transient and rate-limited
 * answers, and hands a usable list to applyScanAnswer for a guarded cache write. Each game's
 * outcome feeds counters in scanLibrary that end the run early for repeated stalls, an endpoint
 * that seems gone, or no good answer at all. planScan stores its snapshot reads in
 * plannedSnapshots for checkGame to start from. stop() sets the flag and the cancel token that the
 * loops and reads check between steps.
 */
#include "app/sync/check/LibraryScan.h"

#include "app/core/AppLog.h"
#include "app/core/StackTrace.h"
#include "app/sync/cache/GuardedCacheWrite.h"
#include "app/sync/cache/SnapshotFile.h"
#include "app/sync/cache/SnapshotScan.h"
#include "engine/async/BackgroundWorker.h"
#include "engine/async/SharedFuture.h"
#include "engine/http/HttpFailure.h"

#include <QCoro/QCoroFuture>
#include <QHash>
#include <QPromise>

#include <algorithm>
#include <exception>

namespace kestrovin {

namespace {

using namespace std::chrono_literals;

// Doubles per attempt: the result is 1000 shifted left by nextAttempt - 1. Callers always pass
// attempt + 1, so nextAttempt is at least 2 and the shift is never negative.
Clock::Duration backoffBefore(int nextAttempt)
{
    // 2 s before the second attempt, 4 s before the third.
    return Clock::Duration(1000LL << (nextAttempt - 1));
}

// These are the answers that show the stats pages work. The endpoint probe relies on this, so a
// private, not-found, rate-limited or cancelled answer reads as not working.
bool isGoodAnswer(const CommunityAnswer& answer)
{
    return std::holds_alternative<CommunityNoAchievements>(answer)
           || std::holds_alternative<CommunityUnstatedList>(answer)
           || std::holds_alternative<CommunityPublicList>(answer);
}

// Each builder sets only the field that scanLibrary branches on, so a stop, a stall and a good
// answer never mix in one outcome.
GameCheckOutcome stopOutcome(LibraryScanStop stop)
{
    GameCheckOutcome outcome;
    outcome.stop = stop;
    return outcome;
}

GameCheckOutcome stallOutcome(ScanStall stall)
{
    GameCheckOutcome outcome;
    outcome.stall = stall;
    return outcome;
}

GameCheckOutcome goodOutcome(bool newPlatinum = false, bool changed = false)
{
    GameCheckOutcome outcome;
    outcome.ok = true;
    outcome.newPlatinum = newPlatinum;
    outcome.changed = changed;
    return outcome;
}

// Merges a page's list into the stored snapshot unless another writer stored the game
// since `seenUpdatedAt`; `written` gets the snapshot written, none when it was dropped.
QCoro::Task<> writeUnlessChanged(std::shared_ptr<SnapshotCache> cache, std::optional<qint64> seenUpdatedAt, int appId,
                                 ReferenceNames referenceNames, QString gameName, QString steamId,
                                 QList<Achievement> achievements, std::shared_ptr<std::optional<GameSnapshot>> written)
{
    // The snapshot comes back through the shared pointer because guardedCacheWrite takes a task
    // without a result; the caller reads it only after the guarded write has finished.
    QCoro::Task<std::optional<GameSnapshot>> update = cache->updateSnapshotUnlessChanged(
        seenUpdatedAt, appId, std::move(referenceNames), std::move(gameName), std::move(steamId),
        std::move(achievements), nowSeconds(), SnapshotUpdateOptions{false, QStringLiteral("community")});
    *written = co_await std::move(update);
}

LibraryScanProgress scanEvent(int done, int total, int newPlatinums, int checkedOk, std::optional<int> changedAppId,
                              std::optional<LibraryScanStop> stop)
{
    return LibraryScanProgress{done, total, newPlatinums, checkedOk, changedAppId, stop};
}

} // namespace

QCoro::Task<QList<int>> LibraryScan::planScan(QList<int> appIds)
{
    const qint64 now = nowSeconds();
    const std::optional<int> running = runningAppId;
    SnapshotPredicate verified = isVerifiedFor(steamId);
    // The running game is dropped before the cache read, so it is neither read nor checked.
    appIds.removeIf([&](int appId) { return running == appId; });
    if (appIds.isEmpty())
        co_return QList<int>();
    // Keeps the object whose members this coroutine uses alive across its suspensions.
    const std::shared_ptr<LibraryScan> self = shared_from_this();
    QCoro::Task<QHash<int, std::optional<GameSnapshot>>> reading = cache->readSnapshots(appIds);
    // Replaces any earlier plan's snapshots; checkGame looks each planned game up here instead of
    // reading the cache again.
    plannedSnapshots = co_await std::move(reading);

    // Stored without this account's completion and not updated within the hour: stale.
    const qint64 stalerThan = now - freshness;
    QList<int> neverStored;
    QList<std::pair<int, qint64>> stale;
    for (const int appId : appIds) {
        const std::optional<GameSnapshot>& stored = plannedSnapshots.value(appId);
        // A game stays out of the plan if its snapshot is judged complete for this account or was
        // updated within `freshness` seconds. Example: with now 10000, updatedAt 6400 is stale
        // (6400 <= 6400) but 6401 is not.
        if (!stored)
            neverStored.append(appId);
        else if (!verified(*stored) && stored->updatedAt <= stalerThan)
            stale.append({appId, stored->updatedAt});
    }
    // The sort is stable, so stale games with equal update times keep library order. All stale
    // games come after every never-stored game.
    std::stable_sort(stale.begin(), stale.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& [appId, updatedAt] : stale)
        neverStored.append(appId);
    co_return neverStored;
}

QCoro::Task<bool> LibraryScan::waitForScanPacer(ScanPacer& pacer)
{
    co_return co_await pacer.waitTurn();
}

QCoro::Task<> LibraryScan::sleepUnlessStopped(Clock::Duration delay)
{
    // A stop that came before the sleep skips it entirely.
    if (cancelled)
        co_return;
    auto woken = std::make_shared<QPromise<void>>();
    woken->start();
    // The timer and the cancel callback can both fire; the finished check keeps the promise from
    // being finished twice.
    auto wake = [woken] {
        if (!woken->future().isFinished())
            woken->finish();
    };
    TimerHandle timer = Clock::current().singleShot(delay, wake);
    const quint64 callback = cancelToken.onCancel(wake);
    QFuture<void> ended = woken->future();
    co_await ended;
    // The callback is removed so that a later cancel does not reach a promise nobody awaits any
    // more.
    cancelToken.removeCallback(callback);
}

void LibraryScan::stop()
{
    // The flag is set before the token is cancelled, so anything woken by the cancel already sees
    // the run stopped.
    cancelled = true;
    if (!cancelToken.isCancelled())
        cancelToken.cancel();
}

QCoro::Task<std::optional<GameAchievementCatalog>> LibraryScan::fetchScanCatalog(int appId)
{
    // Nobody may wait for this read, so it keeps its scan alive itself.
    const std::shared_ptr<LibraryScan> self = shared_from_this();
    // No turn: the application is quitting.
    if (!co_await waitForScanPacer(catalogPacer))
        co_return std::nullopt;
    // Every failure is logged and turned into none. A missing catalog then makes applyScanAnswer
    // fall back to the stored snapshot's names instead of failing the game.
    try {
        QCoro::Task<std::optional<GameAchievementCatalog>> read = getGameAchievements(appId);
        co_return co_await std::move(read);
    } catch (const HttpFailure& failure) {
        logWarning(QStringLiteral("[scan] %1: catalog unavailable (%2)").arg(appId).arg(failure.message()));
    } catch (...) {
        logError(QStringLiteral("[scan] %1: catalog errored").arg(appId), std::current_exception(), captureStackTrace());
    }
    co_return std::nullopt;
}

QCoro::Task<GameCheckOutcome> LibraryScan::checkGame(int appId)
{
    // Keeps this scan alive while the check is suspended.
    const std::shared_ptr<LibraryScan> self = shared_from_this();
    // The plan read every planned game's snapshot; a game checked outside a plan is read here.
    std::optional<GameSnapshot> before;
    if (const auto planned = plannedSnapshots.constFind(appId); planned != plannedSnapshots.cend())
        before = *planned;
    else
        before = co_await cache->readSnapshot(appId);
    // Every planned game costs one catalog read, whatever the page answers.
    QCoro::Task<std::optional<GameAchievementCatalog>> catalogRead = fetchScanCatalog(appId);
    // The future is shared so the catalog read runs alongside the page reads and applyScanAnswer
    // can await it later. Only a public list ever consumes it.
    const QFuture<std::optional<GameAchievementCatalog>> catalog = shareTask(std::move(catalogRead));

    // Example with a transient answer every time: attempt 1 fails and waits 2 s, attempt 2 fails
    // and waits 4 s, and attempt 3 returns a retryable stall.
    for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
        // The pacer and the back-offs end early only when the application quits: the run
        // ends there rather than going on to a read that could never finish.
        if (!co_await waitForScanPacer(requestPacer))
            co_return stopOutcome(LibraryScanStop::cancelled);
        QCoro::Task<CommunityAnswer> read = communityReader->read(steamId, appId, cancelToken);
        const CommunityAnswer answer = co_await std::move(read);
        const bool last = attempt == maxAttempts;

        if (std::holds_alternative<CommunityCancelled>(answer))
            co_return stopOutcome(LibraryScanStop::cancelled);
        // A retry would not change these answers. They end only this game, with an outcome that is
        // neither ok nor a stall, and scanLibrary counts it as a miss.
        if (std::holds_alternative<CommunityInvalid>(answer) || std::holds_alternative<CommunityNotFound>(answer)
            || std::holds_alternative<CommunityBlocked>(answer) || std::holds_alternative<CommunityUnusable>(answer))
            co_return GameCheckOutcome{};
        // Answers worth another try after the usual back-off, with the stall they leave.
        std::optional<ScanStall> retryAs;
        QString retryNote;
        if (const auto* transient = std::get_if<CommunityTransient>(&answer)) {
            retryAs = ScanStall::retryable;
            retryNote = QStringLiteral("[scan] %1 retryable (%2)").arg(appId).arg(transient->reason);
        } else if (const auto* tryLater = std::get_if<CommunityTryLater>(&answer)) {
            retryAs = ScanStall::rateLimited;
            retryNote = QStringLiteral("[scan] %1 was asked to try again later (%2)").arg(appId).arg(tryLater->message);
        }
        if (retryAs) {
            // On the last attempt the stall goes back to scanLibrary instead of waiting again.
            if (last)
                co_return stallOutcome(*retryAs);
            logDebug(retryNote);
            if (!co_await Clock::current().sleep(backoffBefore(attempt + 1)))
                co_return stopOutcome(LibraryScanStop::cancelled);
            continue;
        }
        if (const auto* limited = std::get_if<CommunityRateLimited>(&answer)) {
            if (last)
                co_return stallOutcome(ScanStall::rateLimited);
            // A retry-after is clamped between zero and longestRetryAfter, so 7200 s becomes 3600
            // s. Without one, the usual back-off applies.
            if (limited->retryAfter) {
                // The server's own wait can be long, so a stop ends it.
                const Clock::Duration asked = std::clamp<Clock::Duration>(*limited->retryAfter, Clock::Duration(0),
                                                                          longestRetryAfter);
                // The loop goes on to the next attempt whether this sleep ran out or was cut short
                // by a stop.
                co_await sleepUnlessStopped(asked);
            } else if (!co_await Clock::current().sleep(backoffBefore(attempt + 1))) {
                co_return stopOutcome(LibraryScanStop::cancelled);
            }
            continue;
        }
        // An HTML page where stats were expected is not retried. scanLibrary counts such games to
        // decide when to probe the endpoint.
        if (std::holds_alternative<CommunityHtmlPage>(answer)) {
            GameCheckOutcome outcome;
            outcome.suspicious = true;
            co_return outcome;
        }
        if (std::holds_alternative<CommunityPrivate>(answer))
            co_return stopOutcome(LibraryScanStop::accountPrivate);
        if (std::holds_alternative<CommunityNoAchievements>(answer))
            co_return goodOutcome();
        // A list whose visibility is not stated is merged against the stored snapshot's names
        // only, never against the catalog.
        if (const auto* unstated = std::get_if<CommunityUnstatedList>(&answer)) {
            QCoro::Task<GameCheckOutcome> applied =
                applyScanAnswer(appId, unstated->achievements, false, catalog, before);
            co_return co_await std::move(applied);
        }
        // This line is reached only after every other handled alternative has returned or
        // continued, so it holds a public list, merged with the catalog as reference.
        const auto& list = std::get<CommunityPublicList>(answer);
        QCoro::Task<GameCheckOutcome> applied = applyScanAnswer(appId, list.achievements, true, catalog, before);
        co_return co_await std::move(applied);
    }
    co_return GameCheckOutcome{}; // not reached: the last attempt always answers
}

QCoro::Task<GameCheckOutcome> LibraryScan::applyScanAnswer(int appId, QList<CommunityAchievement> achievements,
                                                           bool useCatalog,
                                                           QFuture<std::optional<GameAchievementCatalog>> catalog,
                                                           std::optional<GameSnapshot> stored)
{
    const std::shared_ptr<LibraryScan> self = shared_from_this();
    // A stop between the read and this point drops the answer instead of writing it.
    if (cancelled)
        co_return stopOutcome(LibraryScanStop::cancelled);

    const auto verified = isVerifiedFor(steamId);
    // Checked again against the snapshot from before the read. A game already judged complete for
    // this account, or stored within `freshness` seconds, is left alone.
    if (stored && (verified(*stored) || stored->updatedAt > nowSeconds() - freshness))
        co_return GameCheckOutcome{};

    QSet<QString> referenceNames;
    bool fromCatalog = false;
    // Catalog names are used only when requested and the read succeeded. Otherwise the stored
    // snapshot's own achievement names are the reference.
    if (useCatalog) {
        const std::optional<GameAchievementCatalog> read = co_await catalog;
        if (read) {
            referenceNames = read->names;
            fromCatalog = true;
        }
    }
    if (!fromCatalog && stored) {
        for (const Achievement& achievement : stored->achievements)
            referenceNames.insert(achievement.apiName);
    }
    // With no reference at all (no catalog and no snapshot), the page's names cannot be checked,
    // so nothing is written.
    if (referenceNames.isEmpty())
        co_return GameCheckOutcome{};

    // Maps each lower-cased name to its spelling in the reference. Example: "Win" and "WIN" both
    // lower to "win" but differ, so the game is skipped rather than merged against an ambiguous
    // name.
    QHash<QString, QString> canonical;
    for (const QString& name : referenceNames) {
        const QString lower = name.toLower();
        const auto existing = canonical.constFind(lower);
        if (existing != canonical.constEnd() && *existing != name) {
            logWarning(QStringLiteral("[scan] %1: catalog names collide case-insensitively on \"%2\"").arg(appId).arg(lower));
            co_return GameCheckOutcome{};
        }
        canonical.insert(lower, name);
    }

    QList<Achievement> merged;
    // Page names are matched case-insensitively and stored with the reference spelling; names
    // missing from the reference are dropped. The display name is the api name as well.
    for (const CommunityAchievement& read : achievements) {
        const auto name = canonical.constFind(read.apiName.toLower());
        if (name == canonical.constEnd())
            continue;
        Achievement achievement;
        achievement.apiName = *name;
        achievement.displayName = *name;
        achievement.unlocked = read.closed;
        // A locked achievement keeps no unlock time, even if the page gave one.
        achievement.unlockTime = read.closed ? read.unlockTimestamp : std::nullopt;
        merged.append(std::move(achievement));
    }
    // Nothing on the page matched the reference, so there is no write.
    if (merged.isEmpty())
        co_return GameCheckOutcome{};

    // Written only over the snapshot the check saw: the check and the write share the
    // game's turn of the cache's write queue, so no other writer can land between them.
    auto written = std::make_shared<std::optional<GameSnapshot>>();
    QCoro::Task<> update = writeUnlessChanged(cache, updatedAtOf(stored), appId, ReferenceNames(referenceNames),
                                              nameOf ? nameOf(appId) : QString(), steamId, merged, written);
    QCoro::Task<bool> guarded = guardedCacheWrite(QStringLiteral("scan(%1)").arg(appId), std::move(update));
    // If the guarded write answers false, the game ends as neither ok nor written.
    if (!co_await std::move(guarded))
        co_return GameCheckOutcome{};
    if (!*written) {
        logDebug(QStringLiteral("[scan] %1 changed under the read — dropping a stale answer").arg(appId));
        co_return GameCheckOutcome{};
    }
    // newPlatinum is true only when the written snapshot is complete for this account. The earlier
    // return already ruled out a stored snapshot that was complete, so this counts a new
    // completion.
    co_return goodOutcome(verified(**written), true);
}

QCoro::Task<bool> LibraryScan::probeCommunityEndpoint(std::optional<int> lastGood)
{
    // If no game has answered well this run, there is nothing known to work to re-read, so the
    // endpoint counts as gone.
    if (!lastGood)
        co_return false;
    const std::shared_ptr<LibraryScan> self = shared_from_this();
    if (!co_await waitForScanPacer(requestPacer))
        co_return false;
    QCoro::Task<CommunityAnswer> read = communityReader->read(steamId, *lastGood, cancelToken, true);
    const CommunityAnswer answer = co_await std::move(read);
    // Any answer outside the good ones counts as not working, a cancelled one included; the caller
    // tells a stop apart by checking the flag afterwards.
    co_return isGoodAnswer(answer);
}

QCoro::Task<> scanLibrary(std::shared_ptr<LibraryScan> scan, QList<int> appIds,
                          std::function<bool(const LibraryScanProgress&)> report)
{
    // Without an account there is nothing to read, so the run sends one event with zero counts and
    // a cancelled stop.
    if (scan->steamId.isEmpty()) {
        report(scanEvent(0, 0, 0, 0, std::nullopt, LibraryScanStop::cancelled));
        co_return;
    }
    QCoro::Task<QList<int>> planning = scan->planScan(appIds);
    const QList<int> plan = co_await std::move(planning);
    const int total = int(plan.size());
    const std::optional<LibraryScanStop> nothingToDo =
        plan.isEmpty() ? std::optional(LibraryScanStop::completed) : std::nullopt;
    // The first event carries the total. An empty plan ends the run right there as completed, and
    // a false report ends it without another event.
    if (!report(scanEvent(0, total, 0, 0, std::nullopt, nothingToDo)) || nothingToDo)
        co_return;

    int done = 0;
    int newPlatinums = 0;
    int checkedOk = 0;
    int stalls = 0; // since the last good answer
    int misses = 0; // answers since the last good one that were not good
    std::optional<int> lastGood;
    QSet<int> suspicious;
    const auto event = [&](std::optional<LibraryScanStop> stop, std::optional<int> changed = std::nullopt) {
        return LibraryScanProgress{done, total, newPlatinums, checkedOk, changed, stop};
    };

    for (const int appId : plan) {
        // A stop is noticed between games; a game already in flight ends through its own checks.
        if (scan->cancelled) {
            report(event(LibraryScanStop::cancelled));
            co_return;
        }
        QCoro::Task<GameCheckOutcome> checking = scan->checkGame(appId);
        const GameCheckOutcome outcome = co_await std::move(checking);
        // done is counted before the stop test, so the game that stopped the run is included in
        // it.
        ++done;
        if (outcome.stop) {
            report(event(outcome.stop));
            co_return;
        }
        if (outcome.suspicious) {
            suspicious.insert(appId);
            // Each distinct suspicious game counts once. With suspiciousLimit 2, the third one
            // triggers a probe of the last good game, and a working probe clears the count.
            if (suspicious.size() > LibraryScan::suspiciousLimit) {
                // A stop pressed before or during the probe is the user's, not a
                // verdict on the endpoint (the probe's read answers cancelled then).
                bool working = false;
                if (!scan->cancelled) {
                    QCoro::Task<bool> probing = scan->probeCommunityEndpoint(lastGood);
                    working = co_await std::move(probing);
                }
                if (scan->cancelled) {
                    report(event(LibraryScanStop::cancelled));
                    co_return;
                }
                if (!working) {
                    report(event(LibraryScanStop::endpointGone));
                    co_return;
                }
                suspicious.clear();
            }
        }
        if (outcome.stall) {
            // Stalls count from the last good answer, and misses that are not stalls do not reset
            // them. With maxStalls 3, the third stall ends the run, and that stall's own kind
            // picks rateLimited or noProgress.
            if (stalls >= LibraryScan::maxStalls - 1) {
                report(event(*outcome.stall == ScanStall::rateLimited ? LibraryScanStop::rateLimited
                                                                     : LibraryScanStop::noProgress));
                co_return;
            }
            ++stalls;
        }
        if (outcome.ok) {
            stalls = 0;
            misses = 0;
            lastGood = appId;
            ++checkedOk;
            if (outcome.newPlatinum)
                ++newPlatinums;
        } else {
            ++misses;
            // Misses reset only on a good answer, so until one arrives misses equals done. The
            // test is therefore met at the last game, turning a run where every game failed into
            // noProgress instead of completed.
            if (!lastGood && misses >= total) {
                report(event(LibraryScanStop::noProgress));
                co_return;
            }
        }
        // A game whose check wrote a snapshot names itself in changedAppId.
        if (!report(event(std::nullopt, outcome.changed ? std::optional(appId) : std::nullopt)))
            co_return;
    }
    // Reached after every planned game has been tried, whether or not any of them wrote a
    // snapshot.
    report(event(LibraryScanStop::completed));
}

} // namespace kestrovin
