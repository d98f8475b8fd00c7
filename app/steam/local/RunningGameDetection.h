#pragma once

#include "app/steam/local/InstalledGame.h"
#include "app/steam/local/RunningGamePoll.h"
#include "app/steam/local/RunningGamePollState.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kestrovin {

class ProcessList;
class SteamInstallationReader;

// A game stays reported through this many looks in a row that miss it, less one.
inline constexpr int runningGameMissLimit = 2;

// The app id of the first path that lies in an installed game's folder
// ".../steamapps/common/<installdir>/...", letter case ignored; none when no path does.
std::optional<int> matchRunningAppId(const QStringList& paths, const QList<InstalledGame>& games);

// The smoothed value of one look: a game that one look misses is still reported; the
// second miss in a row ends it.
std::optional<int> applyMissTolerance(RunningGamePollState& state, std::optional<int> raw);

// The executable paths of every process, listed in a new background worker.
QCoro::Task<QStringList> listProcessPathsInWorker(std::shared_ptr<const ProcessList> processes);

// One look, without smoothing: none without installed games (no listing then), and
// none after a warning when the listing fails.
QCoro::Task<std::optional<int>> detectRunningAppId(std::shared_ptr<SteamInstallationReader> reader,
                                                   std::shared_ptr<const ProcessList> processes);

// Looks now, then 4 s after each look has been handed to `onValue`, until stopped.
std::shared_ptr<RunningGamePoll> pollRunningGame(std::shared_ptr<SteamInstallationReader> reader,
                                                 std::shared_ptr<RunningGamePollState> state,
                                                 std::shared_ptr<const ProcessList> processes,
                                                 std::function<void(std::optional<int>)> onValue);

} // namespace kestrovin
