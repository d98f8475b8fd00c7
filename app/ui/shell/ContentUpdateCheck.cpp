#include "app/ui/shell/ContentUpdateCheck.h"

#include "app/content/ContentProviders.h"
#include "app/content/ContentSource.h"
#include "app/steam/local/LocalSteamHolders.h"
#include "app/sync/loader/GameDataHolders.h"
#include "app/sync/library/LibraryHolders.h"
#include "app/sync/library/OwnedGamesRetry.h"
#include "engine/state/Container.h"

#include <QCoro/QCoroFuture>
#include <QHash>

namespace kestrovin {

namespace {

// App id → name of the player's library; a failing list counts as an empty one.
QCoro::Task<QHash<int, QString>> libraryNames(Container* container)
{
    QHash<int, QString> names;
    try {
        QFuture<QList<OwnedGame>> loading = container->future(libraryGamesProvider);
        const QList<OwnedGame> games = co_await loading;
        for (const OwnedGame& game : games)
            names.insert(game.appid, game.name);
    } catch (...) {
        names.clear();
    }
    co_return names;
}

} // namespace

QCoro::Task<std::optional<ContentUpdateFindings>> findContentUpdates(Container* container,
                                                                     std::shared_ptr<ContentSource> source,
                                                                     std::function<bool()> stillShown)
{
    // At the press, whatever the content server answers: a library that went without
    // the account's owned games (their fetch failed) asks for them now, not at its
    // next minute.
    if (container->exists(ownedGamesRetryProvider))
        container->read(ownedGamesRetryProvider)->askNow();

    auto refreshing = source->refreshOutcome();
    const ContentRefreshOutcome outcome = co_await std::move(refreshing);

    // Open pages reload their content whether or not anyone still waits for the answer.
    container->invalidate(contentIndexProvider);
    container->invalidateFamily(gameContentProvider);
    container->invalidateFamily(gameAchievementsProvider);
    // A local scan that failed (a stats folder that could not be listed) is made again,
    // so a repaired folder brings the library back without a restart.
    if (container->exists(localSteamSnapshotProvider) && container->read(localSteamSnapshotProvider).hasError())
        container->invalidate(localSteamSnapshotProvider);
    if (!stillShown())
        co_return std::nullopt;

    ContentUpdateFindings findings;
    if (!outcome.indexSettled) {
        findings.verdict = ContentUpdateFindings::Verdict::unknown;
        co_return findings;
    }
    if (outcome.changed.isEmpty()) {
        findings.verdict = ContentUpdateFindings::Verdict::upToDate;
        co_return findings;
    }

    auto reading = libraryNames(container);
    const QHash<int, QString> library = co_await std::move(reading);
    for (const int appId : outcome.changed) {
        const QString libraryName = library.value(appId);
        if (!libraryName.isEmpty()) {
            findings.games.append(UpdatedGame{appId, libraryName, true});
            continue;
        }
        auto fetching = source->fetchGameContent(appId);
        const std::optional<GameContent> content = co_await std::move(fetching);
        // An empty content name is no better than none at all.
        const QString name = content && !content->name().isEmpty() ? content->name() : QString::number(appId);
        findings.games.append(UpdatedGame{appId, name, false});
    }
    sortUpdatedGames(findings.games);
    findings.verdict = ContentUpdateFindings::Verdict::updated;
    co_return findings;
}

} // namespace kestrovin
