#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>

#include <optional>

namespace kestrovin {

class SteamInstallationReader;

// The current account as seen on disk. Its account id follows the Steam id in use, so
// STEAM_ID, when given, chooses whose stats file is read.
struct LocalSteamUser {
    QPointer<SteamInstallationReader> installation;
    std::optional<qint64> accountId;

    // API name to unlock time (Unix seconds) from this account's stats file joined with
    // the app's schema; empty when either file is missing or unreadable. Reads both
    // files on every call.
    QHash<QString, qint64> readLocalUnlockTimes(qint64 appId) const;
    // The same read in a background worker.
    QCoro::Task<QHash<QString, qint64>> loadLocalUnlockTimes(qint64 appId) const;

    bool operator==(const LocalSteamUser&) const = default;
};

} // namespace kestrovin
