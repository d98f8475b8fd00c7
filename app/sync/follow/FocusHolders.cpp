/*
 * Keeps the focused game id. build picks the running game, or else the last opened one from the
 * settings, and subscribes to running-game changes. With neither, it waits for the local Steam
 * snapshot and adopts the installed game played most recently. Every later choice goes through
 * selectFocusedGame, which also saves the game as last opened.
 */
#include "app/sync/follow/FocusHolders.h"

#include "app/core/AppLog.h"
#include "app/core/SettingsNotifier.h"
#include "app/steam/local/LocalSteamHolders.h"
#include "app/steam/local/RunningGameHolders.h"
#include "engine/async/Microtasks.h"

namespace kestrovin {

namespace {

QString idText(const std::optional<int>& appId)
{
    return appId ? QString::number(*appId) : QStringLiteral("null");
}

} // namespace

const NotifierProvider<FocusedGameNotifier> focusedGameProvider;

std::optional<int> FocusedGameNotifier::build(Ref ref)
{
    return buildFocusedGame(ref);
}

std::optional<int> FocusedGameNotifier::buildFocusedGame(const Ref& ref)
{
    // Later changes of the running game move the focus through followRunningGame.
    ref.listen(runningAppIdProvider, [this](const AsyncValue<std::optional<int>>& value) { followRunningGame(value); });

    const std::optional<int> running = runningAppIdOf(ref.read(runningAppIdProvider));
    const std::optional<int> lastOpened = ref.read(settingsProvider).lastOpenedAppId;
    if (!running && !lastOpened) {
        ref.listen(localSteamSnapshotProvider,
                   [this](const AsyncValue<LocalSteamSnapshot>& value) { adoptMostRecentlyPlayed(value); });
    }

    const std::optional<int> initial = running ? running : lastOpened;
    logDebug(QStringLiteral("[focus] initial appId=%1 (running=%2, lastOpened=%3)")
                 .arg(idText(initial), idText(running), idText(lastOpened)));

    // Only a running game that differs from the saved one gets saved; a focus taken from the
    // settings is already stored there.
    if (running && running != lastOpened) {
        // Saving changes the settings holder, which must not change while this one builds.
        scheduleMicrotask([this, token = ref.token(), appId = *running] {
            if (token.isCurrent())
                rememberLastOpened(appId);
        });
    }
    return initial;
}

void FocusedGameNotifier::selectFocusedGame(int appId)
{
    setState(appId);
    rememberLastOpened(appId);
}

void FocusedGameNotifier::rememberLastOpened(int appId) const
{
    // Skips the save once this holder has been rebuilt or disposed.
    if (!ref().isCurrent())
        return;
    // The settings store logs and takes back a save that fails; the focus stays.
    auto save = ref().notifier(settingsProvider).setLastOpenedAppId(appId);
    Q_UNUSED(save);
}

void FocusedGameNotifier::followRunningGame(const AsyncValue<std::optional<int>>& running)
{
    // A loading value or no running game leaves the focus where it is, and the already focused
    // game is not saved again.
    if (running.isLoading())
        return;
    const std::optional<int> appId = runningAppIdOf(running);
    if (!appId || appId == state())
        return;
    logDebug(QStringLiteral("[focus] following running game %1 (was %2)").arg(*appId).arg(idText(state())));
    selectFocusedGame(*appId);
}

void FocusedGameNotifier::adoptMostRecentlyPlayed(const AsyncValue<LocalSteamSnapshot>& snapshot)
{
    const LocalSteamSnapshot* local = snapshot.settledValue();
    // Acts only while nothing is focused and the snapshot has settled.
    if (state() || !local)
        return;
    const InstalledGame* latest = nullptr;
    for (const InstalledGame& game : local->installedGames) {
        // Games with no last-played time, or with 0, are skipped, so `latest` always has a value
        // in the comparison. On equal times the earlier game in the list wins.
        const qint64 lastPlayed = game.lastPlayed.value_or(0);
        if (lastPlayed > 0 && (!latest || lastPlayed > *latest->lastPlayed))
            latest = &game;
    }
    if (!latest)
        return;
    logDebug(QStringLiteral("[focus] adopting most-recently-played %1").arg(latest->appId));
    selectFocusedGame(static_cast<int>(latest->appId));
}

} // namespace kestrovin
