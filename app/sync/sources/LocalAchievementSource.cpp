/*
 * Reads a game's achievements from Steam's files on disk. The installation locates the stats
 * folder and the language, and a background worker reads the schema and unlock times from copies
 * of those values. answerOf turns that read into an answer. A missing folder or an absent or empty
 * schema gives unavailable; otherwise each schema entry is unlocked when its api name has an
 * unlock time.
 */
#include "app/sync/sources/LocalAchievementSource.h"

#include "app/core/AppLog.h"
#include "app/steam/local/LocalGameAchievements.h"
#include "app/steam/local/SteamInstallationReader.h"
#include "app/sync/sources/CatalogAchievement.h"
#include "app/sync/sources/SourceAnswer.h"
#include "engine/async/BackgroundWorker.h"

namespace kestrovin {

namespace {

SourceAnswer answerOf(const LocalGameAchievements& read, int appId)
{
    // A schema problem is only logged: whether the answer is served depends on the schema the read
    // produced.
    if (!read.schemaProblem.isEmpty()) {
        logWarning(QStringLiteral("[steam] local schema for %1 is not parseable (mid-write?): ").arg(appId)
                   + read.schemaProblem);
    }
    const std::optional<QList<SchemaAchievement>>& catalog = read.schema;
    // An empty catalog is treated the same as none.
    if (!catalog || catalog->isEmpty()) {
        logDebug(QStringLiteral("[local] %1: no cached schema on disk → unavailable").arg(appId));
        return SourceAnswer::unavailable();
    }
    const QHash<QString, qint64>& times = read.unlockTimes;
    logDebug(QStringLiteral("[local] %1 served from disk (%2, %3 unlocked)").arg(appId).arg(catalog->size()).arg(times.size()));
    QList<Achievement> achievements;
    achievements.reserve(catalog->size());
    for (const SchemaAchievement& entry : *catalog) {
        // Matched by exact api name, unlike the Community source's lowercase match.
        const auto found = times.constFind(entry.apiName);
        const bool unlocked = found != times.constEnd();
        achievements.append(catalogAchievement(entry, unlocked, unlocked ? std::optional<qint64>(*found) : std::nullopt));
    }
    return SourceAnswer::served(std::move(achievements), true);
}

QCoro::Task<SourceAnswer> fetchFromDisk(LocalAchievementSource source, int appId)
{
    // The folder and the language are looked up here, where the installation lives; the
    // files are read and parsed in a worker that gets only copies.
    const std::optional<QString> stats = source.installation ? source.installation->locateStatsDir() : std::nullopt;
    // No installation or no stats folder: an empty read passes through answerOf to unavailable
    // with the same log line.
    if (!stats)
        co_return answerOf(LocalGameAchievements(), appId);
    const QString language = source.installation->resolveSteamLanguage();
    const std::optional<qint64> accountId = source.user.accountId;
    // The worker captures only copied values; the installation is used only before it starts.
    auto reading = runInBackgroundWorker([statsDir = *stats, accountId, appId, language] {
        return LocalGameAchievements::read(statsDir, accountId, appId, language);
    });
    const LocalGameAchievements read = co_await std::move(reading);
    co_return answerOf(read, appId);
}

} // namespace

QCoro::Task<SourceAnswer> LocalAchievementSource::fetch(int appId) const
{
    // The task works on a copy, so this source may go away before it runs.
    return fetchFromDisk(*this, appId);
}

} // namespace kestrovin
