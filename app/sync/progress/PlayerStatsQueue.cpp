#include "app/sync/progress/PlayerStatsQueue.h"

#include "app/core/AppLog.h"
#include "app/core/TracedError.h"
#include "app/steam/online/SteamProfileNotPublic.h"
#include "app/steam/online/SteamStatsUnusable.h"
#include "app/steam/online/SteamWebApiBackoff.h"
#include "engine/http/HttpFailure.h"

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace kestrovin {

namespace {

QList<PlayerAchievement> playerAchievementsOf(const QList<Achievement>& achievements)
{
    QList<PlayerAchievement> stats;
    stats.reserve(achievements.size());
    for (const Achievement& achievement : achievements)
        stats.append(PlayerAchievement{achievement.apiName, achievement.unlocked, achievement.unlockTime});
    return stats;
}

// Stats that cannot be read leave the shown progress as it is; only the failures worth
// a look are logged.
void logReadFailure(int appId, const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SteamProfileNotPublic&) {
    } catch (const SteamWebApiBackoff&) {
    } catch (const SteamStatsUnusable& unusable) {
        logWarning(QStringLiteral("[grid] %1: unusable player stats — no bar (%2)")
                       .arg(appId)
                       .arg(QString::fromStdString(unusable.what())));
    } catch (const HttpFailure& failure) {
        logWarning(QStringLiteral("[grid] %1: player stats request failed (%2)").arg(appId).arg(failure.message()));
    } catch (...) {
        logError(QStringLiteral("[grid] %1: player stats errored").arg(appId), error, stackTraceOf(error));
    }
}

} // namespace

PlayerStatsQueue::PlayerStatsQueue(Clock::Duration spacing, WebApiRead webApi, CommunityStatsFetch community,
                                   QString steamId)
    : m_spacer(spacing)
    , m_webApi(std::move(webApi))
    , m_community(std::move(community))
    , m_steamId(std::move(steamId))
{
}

QCoro::Task<std::optional<QList<PlayerAchievement>>> PlayerStatsQueue::fetchPlayerStats(int appId, bool scan)
{
    const std::shared_ptr<PlayerStatsQueue> self = shared_from_this();
    // Without an account there is nobody to ask about, so nothing waits for a turn.
    if (self->m_steamId.isEmpty())
        co_return std::nullopt;
    // The slot goes back however the read ends.
    const AsyncSemaphore::Permit slot = co_await self->m_slots.acquire();
    // No slot once the application quits: the read ends unread.
    if (!slot.holds())
        co_return std::nullopt;
    QCoro::Task<bool> turn = self->m_spacer.waitTurn();
    // Nor a turn: the read ends unread.
    if (!co_await std::move(turn))
        co_return std::nullopt;
    co_return co_await self->readPlayerStats(appId, scan);
}

QCoro::Task<std::optional<QList<PlayerAchievement>>> PlayerStatsQueue::readPlayerStats(int appId, bool scan)
{
    const std::shared_ptr<PlayerStatsQueue> self = shared_from_this();
    // A request with an empty Steam id could only fail, and its failure would mute the
    // Web API client for every other read.
    if (self->m_steamId.isEmpty())
        co_return std::nullopt;
    try {
        QCoro::Task<CommunityStatsAnswer> communityRead = self->m_community(appId);
        const CommunityStatsAnswer answer = co_await std::move(communityRead);
        if (answer.served)
            co_return playerAchievementsOf(answer.achievements);
        if (isProfileNotPublic(answer.error))
            co_return std::nullopt;
        QCoro::Task<QList<PlayerAchievement>> webRead = self->m_webApi(self->m_steamId, appId, scan);
        QList<PlayerAchievement> stats = co_await std::move(webRead);
        co_return stats;
    } catch (...) {
        logReadFailure(appId, std::current_exception());
    }
    co_return std::nullopt;
}

} // namespace kestrovin
