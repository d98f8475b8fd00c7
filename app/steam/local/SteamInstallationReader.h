#pragma once

#include "app/steam/local/InstalledGame.h"
#include "app/steam/local/LocalSteamSnapshot.h"
#include "app/steam/local/SchemaAchievement.h"
#include "app/core/model/SteamIdSource.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace kestrovin {

// The one reader of the Steam client's folder: account, installed games, playtimes,
// language, library-cache images and achievement schemas. It only reads; every Steam
// file may be missing, half-written or malformed, and gives an empty answer then.
// Memos live on the UI thread; scans and parses run in background workers that get
// copies of their inputs and touch nothing here.
class SteamInstallationReader : public QObject {
    Q_OBJECT

public:
    explicit SteamInstallationReader(QObject* parent = nullptr);

    // Reads in a background worker what the holders ask for without waiting: whether the
    // Steam folder exists, the account "loginusers.vdf" marks most recent and the
    // language of "registry.vdf". Afterwards resolveBaseDir, currentSteamId and
    // resolveSteamLanguage answer from memory, so the UI thread touches none of these
    // files; before it (or when it fails) they read on the calling thread.
    QCoro::Task<> loadInstallationFacts();

    // "$HOME/Library/Application Support/Steam" when that folder exists; looked for once.
    std::optional<QString> resolveBaseDir();
    // <steam>/appcache/stats, not tested for existence.
    std::optional<QString> locateStatsDir();
    // The account "loginusers.vdf" marks most recent; the file is read on every call.
    std::optional<QString> readMostRecentSteamId();

    // STEAM_ID when given, else the most recent account, else the empty text. The
    // account is the one loadInstallationFacts read, once that ran.
    QString currentSteamId(const QString& steamIdOverride);
    SteamIdSource currentSteamIdSource(const QString& steamIdOverride);

    QCoro::Task<QList<InstalledGame>> loadInstalledGames();
    QCoro::Task<QHash<qint64, qint64>> loadPlaytimes();
    QCoro::Task<std::optional<qint64>> loadPlaytimeFor(qint64 appId);

    QString resolveSteamLanguage();
    QString detectSteamLanguage();

    // <steam>/appcache/librarycache/<appId>/<fileName> when it exists. Only a plain file
    // name is looked up: a name from a schema or the network never steers the path.
    QCoro::Task<std::optional<QString>> findLibraryCacheFile(qint64 appId, QString fileName);

    // The achievement schema of one app in the Steam language; none when the file is
    // missing, after the "(mid-write?)" warning when it does not parse.
    std::optional<QList<SchemaAchievement>> readLocalSchema(qint64 appId);

    // One scan of the whole installation, made in a background worker.
    QCoro::Task<LocalSteamSnapshot> loadLocalSnapshot();

private:
    std::optional<QString> m_baseDir;
    bool m_baseDirResolved = false;
    // Outer none: not read yet; inner none: no account.
    std::optional<std::optional<QString>> m_mostRecentSteamId;

    std::optional<QList<InstalledGame>> m_installedGames;
    // Monotonic time of the engine's Clock, so the 60 s rule runs on virtual time in tests.
    std::optional<qint64> m_installedGamesAt;
    std::optional<QDateTime> m_libraryFoldersStamp;

    std::optional<QString> m_steamLanguage;

    std::optional<QHash<qint64, qint64>> m_playtimes;
    // The memo answers only for the same file: another account's file has another path.
    QString m_localConfigPath;
    std::optional<QDateTime> m_localConfigStamp;
};

} // namespace kestrovin
