#pragma once

#include "tests/e2e/E2eSteamHome.h"

#include <QDir>
#include <QString>
#include <QtGlobal>

namespace kestrovin::test {

// The app library a child program of the host tests runs: the end-to-end build, whose
// services all sit on 127.0.0.1 at ports nobody listens on (the road's variable that
// would name other ports is dropped first), so that a child on a Steam home with an
// account never reaches the network.
inline QString hostChildAppLibrary()
{
    return QStringLiteral(KESTROVIN_HOST_CHILD_APP_LIBRARY);
}

// Writes a player's Steam folder under the child's own temporary HOME: one account and
// forty installed games, in install folders named for these tests alone.
inline void prepareHostChildSteamHome()
{
    qunsetenv("KESTROVIN_E2E_PORTS");
    E2eSteamHome(QDir::homePath(), 40, QStringLiteral("Quayside Exit Game")).write();
}

} // namespace kestrovin::test
