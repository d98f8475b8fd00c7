#pragma once

#include "app/steam/local/SchemaAchievement.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace kestrovin {

// One game's achievements as Steam's stats folder holds them: the schema's entries in
// the Steam language and the account's unlock times by API name. The schema file is
// parsed once for both. Touches nothing but the two files, so it runs in a worker.
struct LocalGameAchievements {
    // None when the schema file is missing or does not parse.
    std::optional<QList<SchemaAchievement>> schema;
    QHash<QString, qint64> unlockTimes;
    // Why a schema file on disk did not parse; empty otherwise.
    QString schemaProblem;

    static LocalGameAchievements read(const QString& statsDir, std::optional<qint64> accountId, qint64 appId,
                                      const QString& language);
};

// API name to unlock time from the account's stats file joined with the app's schema;
// empty when either file is missing or unreadable. Safe in a worker.
QHash<QString, qint64> readLocalUnlockTimesIn(const QString& statsDir, qint64 accountId, qint64 appId);

} // namespace kestrovin
