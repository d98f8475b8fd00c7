/*
 * Finds the cached snapshots that pass a test by listing the cache folder, keeping only names of
 * the form "<integer>.acp", reading each file and applying the predicate. Both predicate makers
 * capture their account id by copy, so they can run on the worker thread that
 * scanCachedSnapshotsInBackground uses.
 */
#include "app/sync/cache/SnapshotScan.h"

#include "app/sync/cache/SnapshotFile.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace kestrovin {

namespace {

const QString snapshotSuffix = QStringLiteral(".acp");

// The app id of "<integer>.acp": an optional minus and decimal digits that fit an int.
std::optional<int> appIdOfFileName(const QString& name)
{
    if (!name.endsWith(snapshotSuffix))
        return std::nullopt;
    const QStringView stem = QStringView(name).chopped(snapshotSuffix.size());
    // Example: "-12.acp" gives stem "-12" and digits "12"; "+12", "12a" and a bare "-" are
    // rejected here.
    const QStringView digits = stem.startsWith(u'-') ? stem.mid(1) : stem;
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    // The digit check cannot catch overflow: "99999999999.acp" passes it, then toInt fails and the
    // name is skipped.
    bool ok = false;
    const int appId = stem.toInt(&ok);
    return ok ? std::optional<int>(appId) : std::nullopt;
}

} // namespace

SnapshotPredicate isVerifiedFor(QString steamId)
{
    return [steamId = std::move(steamId)](const GameSnapshot& snapshot) {
        // An empty account never matches, and a snapshot with no owner never equals a given id.
        return snapshot.completion && !steamId.isEmpty() && snapshot.ownerSteamId == steamId;
    };
}

SnapshotPredicate looksFinishedUnverified(QString steamId)
{
    return [steamId = std::move(steamId)](const GameSnapshot& snapshot) {
        const bool allUnlocked = std::all_of(snapshot.achievements.cbegin(), snapshot.achievements.cend(),
                                             [](const Achievement& achievement) { return achievement.unlocked; });
        const bool ownerFits = !snapshot.ownerSteamId || snapshot.ownerSteamId->isEmpty()
            || *snapshot.ownerSteamId == steamId;
        // An empty list is excluded because the all-unlocked test holds trivially on it.
        return !snapshot.completion && !snapshot.achievements.isEmpty() && allUnlocked && ownerFits;
    };
}

QMap<int, QString> scanCachedSnapshots(const QString& directory, const SnapshotPredicate& predicate)
{
    QMap<int, QString> found;
    const QDir folder(directory);
    if (!folder.exists())
        return found;
    // Every kind of entry: a folder or a dangling link named like a snapshot is tried
    // and skipped like any other unreadable file.
    const QStringList names = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const std::optional<int> appId = appIdOfFileName(name);
        if (!appId)
            continue;
        const SnapshotFileRead read = readSnapshotFile(folder.filePath(name));
        if (read.snapshot && predicate(*read.snapshot))
            found.insert(*appId, read.snapshot->gameName);
    }
    return found;
}

QCoro::Task<QMap<int, QString>> scanCachedSnapshotsInBackground(QString directory, SnapshotPredicate predicate)
{
    QFuture<QMap<int, QString>> scan = QtConcurrent::run(
        [directory, predicate]() { return scanCachedSnapshots(directory, predicate); });
    co_return co_await scan;
}

} // namespace kestrovin
