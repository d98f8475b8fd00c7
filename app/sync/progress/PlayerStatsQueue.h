#pragma once

#include "app/steam/online/PlayerAchievement.h"
#include "app/sync/progress/CommunityStatsAnswer.h"
#include "app/sync/progress/RequestSpacer.h"
#include "engine/async/AsyncSemaphore.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kestrovin {

// The one road to a game's player stats for the progress refresh and the backfill: at
// most 3 reads hold a slot at a time, the others wait in arrival order, and reads start
// at least the spacer's interval apart. One queue per account and client set; a queue
// that was replaced still serves its own waiters. Lives on the UI thread; made with
// std::make_shared.
class PlayerStatsQueue : public std::enable_shared_from_this<PlayerStatsQueue> {
public:
    static constexpr int maxActive = 3;

    // The Web API's player achievements of one game for one account; `scan` marks the
    // request as traffic of the background scan. Fails with the Web API client's errors.
    using WebApiRead = std::function<QCoro::Task<QList<PlayerAchievement>>(QString steamId, int appId, bool scan)>;

    PlayerStatsQueue(Clock::Duration spacing, WebApiRead webApi, CommunityStatsFetch community, QString steamId);

    // Waits for a slot and a spacing turn, then reads. Absent when the stats cannot be
    // read (the reason is logged where it matters), and at once without a request when
    // the queue has no account; never fails in practice.
    QCoro::Task<std::optional<QList<PlayerAchievement>>> fetchPlayerStats(int appId, bool scan);
    // The read itself, without queueing: the Community page first, then the Web API.
    QCoro::Task<std::optional<QList<PlayerAchievement>>> readPlayerStats(int appId, bool scan);

    const QString& steamId() const { return m_steamId; }
    int active() const { return m_slots.active(); }
    int waiterCount() const { return m_slots.waiterCount(); }
    const RequestSpacer& spacer() const { return m_spacer; }

private:
    AsyncSemaphore m_slots{maxActive};
    RequestSpacer m_spacer;
    WebApiRead m_webApi;
    CommunityStatsFetch m_community;
    QString m_steamId;
};

} // namespace kestrovin
