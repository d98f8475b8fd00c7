#pragma once

#include "engine/async/FailureIs.h"

#include <QString>

#include <exception>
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

// Whether a source's error says the profile is not public (the Web API is then skipped).
inline bool isProfileNotPublic(const std::exception_ptr& error)
{
    return failureIs<SteamProfileNotPublic>(error);
}

} // namespace kestrovin
