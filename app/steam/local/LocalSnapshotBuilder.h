#pragma once

#include "app/steam/local/LocalSteamSnapshot.h"
#include "app/steam/local/StatsFileSummary.h"

#include <QRegularExpression>
#include <QString>

#include <optional>

namespace kestrovin {

// A user stats file's base name; the group is the app id, the first number the account.
const QRegularExpression& statsFileNamePattern();
// An achievement schema file's base name (it need only end so); the group is the app id.
const QRegularExpression& schemaFileNamePattern();

// One scan of the Steam folder for the account "loginusers.vdf" marks most recent.
// Runs in a background worker: inputs and result are copies. A stats folder that is
// missing or cannot be read gives a snapshot without local stats; a failed scan of the
// installed games fails it.
LocalSteamSnapshot buildLocalSnapshot(const QString& steamDir, qint64 excludedAppId);

// The number of achievements of a schema file; none when it cannot be read, and after
// a warning when it does not parse.
std::optional<int> countSchemaAchievements(const QString& file);

// The modification time and unlock count of a user stats file; none when it cannot be
// read, and after a warning (once per file in a run) when it does not parse.
std::optional<StatsFileSummary> readStatsFileSummary(const QString& file);

} // namespace kestrovin
