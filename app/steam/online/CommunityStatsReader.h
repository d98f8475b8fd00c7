#pragma once

#include "app/steam/online/CommunityAnswer.h"
#include "engine/http/CancelToken.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace kestrovin {

// Reads an account's achievements of one game from its Community stats page. The read
// never fails: every outcome is a CommunityAnswer.
class CommunityStatsReader {
public:
    virtual ~CommunityStatsReader() = default;

    // `force` skips the answer cache, never the back-off or the private mark.
    virtual QCoro::Task<CommunityAnswer> read(QString steamId, int appId, std::optional<CancelToken> cancel = std::nullopt,
                                              bool force = false) = 0;
};

} // namespace kestrovin
