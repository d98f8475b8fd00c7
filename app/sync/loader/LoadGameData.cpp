/*
 * Runs one game's load. Five steps (source resolve, content, rarity, catalog and name) start
 * together as shared futures. finishLoad awaits the resolve and the content in full, and the other
 * three only under the loader's step limit. A list that a source served is written to the snapshot
 * cache and turned into rows. A list that was not served falls back to the stored snapshot, and
 * with neither the load throws. Every step appends its time to one StepTimings, which loadGameData
 * logs once whether the load succeeds or fails.
 */
#include "app/sync/loader/LoadGameData.h"

#include "app/core/AppLog.h"
#include "app/sync/loader/GameDataStateError.h"
#include "app/sync/cache/GuardedCacheWrite.h"
#include "app/sync/cache/SnapshotUpdateOptions.h"
#include "engine/async/SharedFuture.h"
#include "engine/async/WhenAll.h"
#include "engine/http/HttpFailure.h"

#include <QStringList>

#include <stdexcept>
#include <tuple>

namespace kestrovin {

namespace {

using Rarity = QHash<QString, double>;
using Catalog = std::optional<GameAchievementCatalog>;
// Absent when no real name is known: the app id then stands in for it on the page,
// but never reaches a snapshot over a stored name.
using RealName = std::optional<QString>;
using Content = std::optional<GameContent>;

QString roadmapText(const char* text)
{
    return QStringLiteral("[roadmap] ") + QString::fromUtf8(text);
}

// A failure outside the program (Steam, the network, a file, malformed data), as
// opposed to a broken rule inside it, which the page must not present as one.
bool isOutsideFailure(const std::exception_ptr& error)
{
    // A null error means no source reported one; that counts as inside, so the caller throws
    // GameDataStateError.
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::logic_error&) {
        return false;
    } catch (...) {
        return true;
    }
}

// An optional read: its failure is logged as "<what> unavailable" and gives `fallback`.
template<typename T, typename Read>
QCoro::Task<T> optionalStep(Read read, int appId, const char* what, T fallback)
{
    // An optional step never throws: a failed read turns into the fallback, so whenAll and the
    // view always get a value.
    std::exception_ptr failure;
    try {
        // The read is started inside the try, so a throw while starting it is caught as well as
        // one while awaiting it.
        auto reading = read(appId);
        co_return co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    logWarning(QStringLiteral("[roadmap] %1 unavailable for %2: %3")
                   .arg(QString::fromUtf8(what))
                   .arg(appId)
                   .arg(describeError(failure)),
               failure);
    co_return fallback;
}

QCoro::Task<RealName> realGameName(int appId, QList<InstalledGame> installedGames, QFuture<QList<OwnedGame>> ownedGames)
{
    // A nonempty name from an installed game wins without waiting for the owned list.
    for (const InstalledGame& game : installedGames) {
        if (game.appId == appId && !game.name.isEmpty())
            co_return RealName(game.name);
    }
    QList<OwnedGame> owned;
    // An ended future is read at once: awaiting one that ended without a list (never
    // started, cancelled) would ask it for a result it does not have.
    if (!ownedGames.isFinished())
        co_await awaitSettled(ownedGames);
    try {
        ownedGames.waitForFinished(); // rethrows the list's failure; it has ended already
        // resultCount guards against a finished future that holds no list, as when it was
        // cancelled.
        if (ownedGames.resultCount() > 0)
            owned = ownedGames.result();
    } catch (const HttpFailure& failure) {
        logWarning(roadmapText("%1: owned list unavailable for the name (%2)").arg(appId).arg(failure.message()));
    } catch (...) {
        logDebug(roadmapText("%1: name from owned list unavailable (%2)")
                     .arg(appId)
                     .arg(describeError(std::current_exception())));
    }
    for (const OwnedGame& game : owned) {
        // The first owned entry with this app id decides. If its name is empty the result is no
        // name, and later entries are not looked at.
        if (game.appid == appId)
            co_return game.name.isEmpty() ? RealName() : RealName(game.name);
    }
    co_return std::nullopt;
}

// Shared futures started together in loadGameData; finishLoad awaits resolve and content first,
// then the other three under the limit.
struct LoadSteps {
    QFuture<SourceAnswer> resolve;
    QFuture<Content> content;
    QFuture<Rarity> rarity;
    QFuture<Catalog> catalog;
    QFuture<RealName> name;
};

GameAchievementsView viewOf(int appId, const QList<Achievement>& achievements, const Content& content,
                            const Catalog& catalog, const Rarity& rarity, const RealName& name, bool fromDisk)
{
    GameAchievementsView view;
    // Without a catalog an empty description map is passed, so rows keep only their own
    // descriptions.
    view.rows = buildAchievementRows(achievements, content, catalog ? catalog->descriptions : QHash<QString, QString>(),
                                     rarity);
    view.appId = appId;
    // Page fallback: app 440 with no known name is shown as "440", but the snapshot write gets an
    // empty name instead.
    view.gameName = name.value_or(QString::number(appId));
    view.fromDisk = fromDisk;
    return view;
}

// The write of a served list: a list from disk merges into the stored one, a live list
// replaces it and proves a completion against its own names.
QCoro::Task<> cacheWrite(const GameDataLoader& loader, int appId, const SourceAnswer& answer, const Catalog& catalog,
                         const RealName& name)
{
    const qint64 now = nowSeconds();
    // A disk list merges into the stored one and is checked against the catalog's names when the
    // catalog arrived in time; otherwise there are no reference names.
    if (answer.fromDisk()) {
        const ReferenceNames referenceNames = catalog ? ReferenceNames(catalog->names) : std::nullopt;
        return loader.cache->updateSnapshot(appId, referenceNames, name.value_or(QString()), loader.steamId,
                                            answer.achievements(), now,
                                            SnapshotUpdateOptions{true, QStringLiteral("local")});
    }
    GameSnapshot snapshot;
    snapshot.appId = appId;
    snapshot.gameName = name.value_or(QString());
    snapshot.achievements = answer.achievements();
    snapshot.updatedAt = now;
    snapshot.source = QStringLiteral("live");
    snapshot.ownerSteamId = loader.steamId;
    // A live list is its own reference: api names A and B prove completion against {A, B}.
    QSet<QString> names;
    for (const Achievement& achievement : answer.achievements())
        names.insert(achievement.apiName);
    return loader.cache->replaceSnapshot(std::move(snapshot), ReferenceNames(std::move(names)));
}

QCoro::Task<GameDataLoadResult> finishLoad(GameDataLoader loader, int appId, LoadSteps steps,
                                           std::shared_ptr<StepTimings> timings)
{
    // Resolve and content have no limit. The other three steps' limits are counted only from the
    // lines below, so those steps may have finished by then.
    const SourceAnswer answer = co_await steps.resolve;
    const Content content = co_await steps.content;

    auto rarityInTime = timeoutWithFallback(steps.rarity, loader.stepTimeout, Rarity());
    auto catalogInTime = timeoutWithFallback(steps.catalog, loader.stepTimeout, Catalog());
    auto nameInTime = timeoutWithFallback(steps.name, loader.stepTimeout, RealName());
    // The three run side by side and each yields its fallback when late, so this waits about one
    // step limit at most.
    auto optional = whenAll(std::move(rarityInTime), std::move(catalogInTime), std::move(nameInTime));
    const std::tuple<Rarity, Catalog, RealName> found = co_await std::move(optional);
    const Rarity& rarity = std::get<0>(found);
    const Catalog& catalog = std::get<1>(found);
    const RealName& name = std::get<2>(found);

    GameDataLoadResult result;
    if (!answer.isServed()) {
        // The cache is read only when no source served the list, and a view built from the cache
        // always has fromDisk false.
        auto read = runTimedStep(loader.cache->readSnapshot(appId), QStringLiteral("cacheRead"), timings);
        const std::optional<GameSnapshot> snapshot = co_await std::move(read);
        if (!snapshot) {
            const QString errorText
                = answer.error() ? describeError(answer.error()) : QStringLiteral("StateError");
            logWarning(roadmapText("%1: no live source and no cache → throwing %2").arg(appId).arg(errorText));
            // An outside failure a source reported, such as a network error, reaches the caller as
            // itself; a null or logic_error one becomes GameDataStateError.
            if (isOutsideFailure(answer.error()))
                std::rethrow_exception(answer.error());
            throw GameDataStateError(QStringLiteral("No achievement source available for %1").arg(appId));
        }
        logDebug(roadmapText("%1 not served live → cached snapshot (%2)").arg(appId).arg(snapshot->achievements.size()));
        result.view = viewOf(appId, snapshot->achievements, content, catalog, rarity, name, false);
        co_return result;
    }

    const qsizetype count = answer.achievements().size();
    logDebug(answer.fromDisk() ? roadmapText("%1 served from local files (%2 achievements)").arg(appId).arg(count)
                               : roadmapText("%1 served live (%2 achievements)").arg(appId).arg(count));
    // The guarded write's boolean result becomes cacheWritten, which gates the platinum refresh in
    // the holder.
    auto guarded = guardedCacheWrite(QStringLiteral("roadmap(%1)").arg(appId),
                                     cacheWrite(loader, appId, answer, catalog, name));
    auto write = runTimedStep(std::move(guarded), QStringLiteral("cacheWrite"), timings);
    result.cacheWritten = co_await std::move(write);
    result.served = true;
    result.fromDisk = answer.fromDisk();
    result.view = viewOf(appId, answer.achievements(), content, catalog, rarity, name, answer.fromDisk());
    co_return result;
}

} // namespace

QString formatStepTimings(const StepTimings& timings)
{
    QStringList pairs;
    // Steps are listed in the order they finished: resolve after 120 and content after 35 give
    // "resolve=120ms content=35ms".
    for (const StepTimings::Step& step : timings.steps)
        pairs.append(step.label + QLatin1Char('=') + QString::number(step.elapsed.count()) + QStringLiteral("ms"));
    return pairs.join(QLatin1Char(' '));
}

QCoro::Task<QString> resolveGameName(int appId, QList<InstalledGame> installedGames,
                                     QFuture<QList<OwnedGame>> ownedGames)
{
    auto name = realGameName(appId, std::move(installedGames), std::move(ownedGames));
    const RealName found = co_await std::move(name);
    // With no name found the result is the app id in decimal, so 730 gives "730".
    co_return found.value_or(QString::number(appId));
}

QList<AchievementRow> buildAchievementRows(const QList<Achievement>& achievements,
                                           const std::optional<GameContent>& content,
                                           const QHash<QString, QString>& catalogDescriptions,
                                           const QHash<QString, double>& rarity)
{
    QList<AchievementRow> rows;
    rows.reserve(achievements.size());
    for (const Achievement& achievement : achievements) {
        // The curated entry is looked up by api name. With no content, or no entry for this
        // achievement, the row's curated fields stay at their defaults.
        const AchievementContent* curated = content ? content->achievement(achievement.apiName) : nullptr;
        AchievementRow row;
        row.apiName = achievement.apiName;
        row.displayName = achievement.displayName;
        // An empty description of the achievement's own counts as none, so the catalog's text can
        // fill the row.
        if (achievement.description && !achievement.description->isEmpty())
            row.description = achievement.description;
        else if (const auto it = catalogDescriptions.constFind(achievement.apiName); it != catalogDescriptions.cend())
            row.description = *it;
        row.hidden = achievement.hidden;
        row.unlocked = achievement.unlocked;
        row.iconName = achievement.iconName;
        // A missing rarity entry leaves globalPercent unset, as happens for every row when rarity
        // missed its limit and gave an empty map.
        if (const auto it = rarity.constFind(achievement.apiName); it != rarity.cend())
            row.globalPercent = *it;
        row.unlockTime = achievement.unlockTime;
        if (curated) {
            row.tags = curated->tags;
            row.unverifiedTags = curated->unverifiedTags;
            row.hint = curated->hint;
            row.descriptionSelfExplanatory = curated->descriptionSelfExplanatory;
        }
        rows.append(std::move(row));
    }
    return rows;
}

QCoro::Task<GameDataLoadResult> loadGameData(GameDataLoader loader, int appId, QList<InstalledGame> installedGames,
                                             bool running, QFuture<QList<OwnedGame>> ownedGames)
{
    const qint64 startMs = Clock::current().monotonicMs();
    // Held by shared pointer, so a step that runs past the limit can still append after this load
    // has returned.
    auto timings = std::make_shared<StepTimings>();
    const QString runningText = running ? QStringLiteral("true") : QStringLiteral("false");
    logDebug(roadmapText("loading %1 (running=%2)").arg(appId).arg(runningText));

    // All five start now; each runs to its end even when its value is no longer wanted.
    LoadSteps steps;
    // shareTask starts each step at once, so all five overlap and a step whose value is dropped
    // still runs to its end.
    steps.resolve = shareTask(runTimedStep(loader.resolve(appId), QStringLiteral("resolve"), timings));
    steps.content = shareTask(
        runTimedStep(optionalStep(loader.loadContent, appId, "content", Content()), QStringLiteral("content"), timings));
    steps.rarity = shareTask(
        runTimedStep(optionalStep(loader.loadRarity, appId, "rarity", Rarity()), QStringLiteral("rarity"), timings));
    steps.catalog = shareTask(
        runTimedStep(optionalStep(loader.loadCatalog, appId, "catalog", Catalog()), QStringLiteral("catalog"), timings));
    steps.name = shareTask(runTimedStep(realGameName(appId, std::move(installedGames), std::move(ownedGames)),
                                        QStringLiteral("name"), timings));

    std::exception_ptr failure;
    std::optional<GameDataLoadResult> result;
    // The failure is held so the timing line is logged on failure too, and only then rethrown.
    try {
        auto finish = finishLoad(std::move(loader), appId, std::move(steps), timings);
        result.emplace(co_await std::move(finish));
    } catch (...) {
        failure = std::current_exception();
    }
    // The line holds only the steps finished by now; a step that runs late appends after it is
    // logged.
    logInfo(roadmapText("timing %1 (running=%2): %3 total=%4ms")
                .arg(appId)
                .arg(runningText, formatStepTimings(*timings))
                .arg(Clock::current().monotonicMs() - startMs));
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*result);
}

} // namespace kestrovin
