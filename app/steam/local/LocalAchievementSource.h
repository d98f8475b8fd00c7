#pragma once

#include "app/steam/local/LocalSteamUser.h"

#include <QPointer>

namespace kestrovin {

class SteamInstallationReader;

// The achievement source read from Steam's files on disk: the installation and the
// current account. Its fetch belongs to the source resolver.
struct LocalAchievementSource {
    QPointer<SteamInstallationReader> installation;
    LocalSteamUser user;

    bool operator==(const LocalAchievementSource&) const = default;
};

} // namespace kestrovin
