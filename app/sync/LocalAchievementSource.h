#pragma once

#include "app/steam/local/LocalSteamUser.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace kestrovin {

class SourceAnswer;
class SteamInstallationReader;

// The achievement source read from Steam's files on disk: the installation and the
// current account.
struct LocalAchievementSource {
    QPointer<SteamInstallationReader> installation;
    LocalSteamUser user;

    // The local catalog with the account's unlock times; unavailable when no catalog is
    // on disk.
    QCoro::Task<SourceAnswer> fetch(int appId) const;

    bool operator==(const LocalAchievementSource&) const = default;
};

} // namespace kestrovin
