#pragma once

#include <QString>

#include <stdexcept>

namespace kestrovin {

// The account's game details are not public, so Steam shares no player stats.
class SteamProfileNotPublic : public std::runtime_error {
public:
    explicit SteamProfileNotPublic(int appId)
        : std::runtime_error(QStringLiteral("Steam profile is not public (appId=%1). Set \"My profile\" to Public.")
                                 .arg(appId)
                                 .toStdString())
        , m_appId(appId)
    {
    }

    int appId() const { return m_appId; }

private:
    int m_appId;
};

} // namespace kestrovin
