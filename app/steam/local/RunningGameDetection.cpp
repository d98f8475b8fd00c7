/*
 * Works out which installed Steam game, if any, is running. detectRunningAppId loads the installed
 * games, lists the executable paths of running processes on a background worker, and matches each
 * path against the games' install folders under steamapps/common. applyMissTolerance smooths these
 * raw looks through a shared RunningGamePollState, so one miss keeps the last game reported.
 * pollRunningGame wraps the cycle in a RunningGamePoll that repeats it and hands each smoothed
 * value to a listener.
 */
#include "app/steam/local/RunningGameDetection.h"

#include "app/core/AppLog.h"
#include "engine/async/BackgroundWorker.h"
#include "app/steam/local/SteamInstallationReader.h"
#include "engine/platform/ProcessList.h"

#include <QHash>

#include <exception>
#include <limits>

namespace kestrovin {

std::optional<int> matchRunningAppId(const QStringList& paths, const QList<InstalledGame>& games)
{
    // Keyed by the lower-cased install folder, so the path match below ignores letter case.
    QHash<QString, int> appIdByFolder;
    for (const InstalledGame& game : games) {
        // Steam's app ids are 32-bit; a manifest with a larger one names no real game.
        if (!game.installDir || game.installDir->isEmpty() || game.appId < std::numeric_limits<int>::min()
            || game.appId > std::numeric_limits<int>::max())
            continue;
        const QString folder = game.installDir->toLower();
        // When several games share a folder, the first one in `games` keeps it; later ones are
        // skipped.
        if (!appIdByFolder.contains(folder))
            appIdByFolder.insert(folder, int(game.appId));
    }
    // With no usable folder, no path could match, so the paths are not scanned.
    if (appIdByFolder.isEmpty())
        return std::nullopt;

    const QString marker = QStringLiteral("/steamapps/common/");
    // Paths are tried in list order, so the first matching process decides when several games run.
    for (const QString& path : paths) {
        // Backslashes become slashes so Windows paths match the marker:
        // "C:\Steam\steamapps\common\Foo\foo.exe" becomes "c:/steam/steamapps/common/foo/foo.exe".
        const QString normalised = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).toLower();
        const qsizetype markerAt = normalised.indexOf(marker);
        if (markerAt < 0)
            continue;
        const qsizetype folderStart = markerAt + marker.size();
        // The folder is the segment between the marker and the next slash, "foo" in that example;
        // a path that ends right after it is skipped.
        const qsizetype folderEnd = normalised.indexOf(QLatin1Char('/'), folderStart);
        if (folderEnd < 0)
            continue;
        const auto found = appIdByFolder.constFind(normalised.mid(folderStart, folderEnd - folderStart));
        if (found != appIdByFolder.constEnd())
            return *found;
    }
    return std::nullopt;
}

std::optional<int> applyMissTolerance(RunningGamePollState& state, std::optional<int> raw)
{
    if (raw) {
        state.lastAppId = raw;
        state.misses = 0;
        return raw;
    }
    // Nothing was seen before, so a miss has nothing to hold.
    if (!state.lastAppId)
        return std::nullopt;
    ++state.misses;
    // With the limit at 2, the first miss sets misses to 1 and keeps lastAppId; the second reaches
    // 2, clears the state and reports none.
    if (state.misses < runningGameMissLimit)
        return state.lastAppId;
    state.lastAppId.reset();
    state.misses = 0;
    return std::nullopt;
}

QCoro::Task<QStringList> listProcessPathsInWorker(std::shared_ptr<const ProcessList> processes)
{
    // The lambda's copy of the shared_ptr keeps the ProcessList alive while the worker runs.
    auto listing = runInBackgroundWorker([processes] { return processes->listProcessPaths(); });
    QStringList paths = co_await std::move(listing);
    co_return paths;
}

QCoro::Task<std::optional<int>> detectRunningAppId(std::shared_ptr<SteamInstallationReader> reader,
                                                   std::shared_ptr<const ProcessList> processes)
{
    auto loadGames = reader->loadInstalledGames();
    const QList<InstalledGame> games = co_await std::move(loadGames);
    // Without installed games no path could match, so the process list is not taken.
    if (games.isEmpty())
        co_return std::nullopt;

    QString failure;
    // A failure inside the worker comes out at the co_await below and is caught here.
    try {
        auto listing = listProcessPathsInWorker(std::move(processes));
        const QStringList paths = co_await std::move(listing);
        co_return matchRunningAppId(paths, games);
    } catch (const std::exception& error) {
        failure = QString::fromLocal8Bit(error.what());
    } catch (...) {
        // The look must go on whatever the listing threw: a missed look only counts as
        // "nothing runs" for the smoothing.
        failure = QStringLiteral("unknown error");
    }
    // Reached only when the listing threw; a successful listing returns from inside the try.
    logWarning(QStringLiteral("[steam] runningAppIdAsync process scan failed: ") + failure);
    co_return std::nullopt;
}

std::shared_ptr<RunningGamePoll> pollRunningGame(std::shared_ptr<SteamInstallationReader> reader,
                                                 std::shared_ptr<RunningGamePollState> state,
                                                 std::shared_ptr<const ProcessList> processes,
                                                 std::function<void(std::optional<int>)> onValue)
{
    auto poll = std::make_shared<RunningGamePoll>(std::move(reader), std::move(state), std::move(processes),
                                                  std::move(onValue));
    // The first look starts only after make_shared, because start() relies on weak_from_this,
    // which is empty for a poll that no shared_ptr owns.
    poll->start();
    return poll;
}

} // namespace kestrovin
