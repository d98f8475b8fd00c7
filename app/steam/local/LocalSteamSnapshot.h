#pragma once

#include "app/steam/local/InstalledGame.h"
#include "app/steam/local/StatsFileSummary.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace kestrovin {

// One scan of the local installation for the account "loginusers.vdf" marks most
// recent: installed games, achievement counts of every schema, and the stamp and
// unlock count of each of that account's stats files. Built in a background worker.
struct LocalSteamSnapshot {
    std::optional<QString> steamId;
    QList<InstalledGame> installedGames;
    QHash<qint64, int> schemaAchievementCounts;
    QHash<qint64, StatsFileSummary> statsFiles;

    bool operator==(const LocalSteamSnapshot&) const = default;
};

} // namespace kestrovin
