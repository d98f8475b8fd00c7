#pragma once

#include "engine/async/Clock.h"
#include "engine/platform/FolderWatch.h"

#include <chrono>
#include <memory>

namespace kestrovin {

class SteamInstallationReader;

// How the stats folder is watched: bursts of events are merged (quiet time `debounce`,
// at most `maxWait` late), and a lost watch is attached again after a back-off that
// grows from `initialBackoff`, times 4, up to `maxBackoff`.
struct StatsWatchSettings {
    std::shared_ptr<SteamInstallationReader> installation;
    Clock::Duration debounce = std::chrono::milliseconds(400);
    Clock::Duration maxWait = std::chrono::seconds(2);
    Clock::Duration initialBackoff = std::chrono::seconds(1);
    Clock::Duration maxBackoff = std::chrono::seconds(60);
    FolderWatchOpener watch = [](const QString& folder) { return FolderWatch::open(folder); };
};

} // namespace kestrovin
