#pragma once

#include "app/core/TracedError.h"

#include <QString>

namespace kestrovin {

// Steam answered, but not with player stats we can use. Kept with its stack: it is
// logged at error level.
class SteamStatsUnusable : public TracedError {
public:
    SteamStatsUnusable(int appId, QString reason)
        : TracedError(QStringLiteral("Steam returned no usable player stats (appId=%1): %2").arg(appId).arg(reason))
        , m_appId(appId)
        , m_reason(std::move(reason))
    {
    }

    int appId() const { return m_appId; }
    const QString& reason() const { return m_reason; }

private:
    int m_appId;
    QString m_reason;
};

} // namespace kestrovin
