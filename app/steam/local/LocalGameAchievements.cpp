#include "app/steam/local/LocalGameAchievements.h"

#include "app/steam/local/AchievementSchema.h"
#include "app/steam/local/BinaryKeyValuesParser.h"
#include "app/steam/local/FileSystemError.h"
#include "app/steam/local/FormatError.h"
#include "app/steam/local/SteamFileAccess.h"

namespace kestrovin {

namespace {

QString schemaFileIn(const QString& statsDir, qint64 appId)
{
    // App 440 gives statsDir + "/UserGameStatsSchema_440.bin".
    return statsDir + QStringLiteral("/UserGameStatsSchema_%1.bin").arg(appId);
}

QString statsFileIn(const QString& statsDir, qint64 accountId, qint64 appId)
{
    // Account comes first, then app: account 12345 and app 440 give "UserGameStats_12345_440.bin".
    return statsDir + QStringLiteral("/UserGameStats_%1_%2.bin").arg(accountId).arg(appId);
}

// The unlock times of the stats file named by their API names; empty when the file is
// missing or holds none.
QHash<QString, qint64> unlockTimesFor(const QString& statsFile, const QHash<QString, QString>& bitNames)
{
    // With no bit names there is nothing to join, so the stats file is not opened. It is also
    // skipped when steamFileModified gives nothing for it.
    if (bitNames.isEmpty() || !steamFileModified(statsFile))
        return {};
    const QByteArray bytes = readSteamFileBytes(statsFile);
    const auto times = readUnlockTimes(bytes);
    // A file that reads but does not parse warns and yields empty; a parsed file with no unlocks
    // also returns before the join.
    if (!times)
        warnUnreadableStatsFile(statsFile, bytes);
    if (!times || times->empty())
        return {};
    return joinUnlockTimes(*times, bitNames);
}

} // namespace

// Parses the schema file once and hands the same tree to achievementsOfSchema and
// bitNamesOfSchema.
LocalGameAchievements LocalGameAchievements::read(const QString& statsDir, std::optional<qint64> accountId,
                                                  qint64 appId, const QString& language)
{
    LocalGameAchievements read;
    std::optional<KeyValueMap> tree;
    try {
        tree = parseBinaryKeyValues(readSteamFileBytes(schemaFileIn(statsDir, appId)));
    } catch (const FileSystemError&) {
        // An unreadable or missing schema leaves schema as none and schemaProblem empty. A parse
        // failure instead records its message.
        return read;
    } catch (const FormatError& error) {
        read.schemaProblem = error.message();
        return read;
    }
    read.schema = achievementsOfSchema(*tree, language);
    // Without an account there is no stats file to name, so only the schema comes back.
    if (!accountId)
        return read;
    try {
        read.unlockTimes = unlockTimesFor(statsFileIn(statsDir, *accountId, appId), bitNamesOfSchema(*tree));
    } catch (const FileSystemError&) {
    }
    return read;
}

QHash<QString, qint64> readLocalUnlockTimesIn(const QString& statsDir, qint64 accountId, qint64 appId)
{
    const QString statsFile = statsFileIn(statsDir, accountId, appId);
    const QString schemaFile = schemaFileIn(statsDir, appId);
    try {
        // Both files must be present before either is read. The schema is read last, only when
        // there are unlock times to join to its bit names.
        if (!steamFileModified(statsFile) || !steamFileModified(schemaFile))
            return {};
        const QByteArray bytes = readSteamFileBytes(statsFile);
        const auto times = readUnlockTimes(bytes);
        if (!times)
            warnUnreadableStatsFile(statsFile, bytes);
        if (!times || times->empty())
            return {};
        return joinUnlockTimes(*times, readSchemaBitNames(readSteamFileBytes(schemaFile)));
    } catch (const FileSystemError&) {
        return {};
    }
}

} // namespace kestrovin
