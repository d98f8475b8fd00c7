/*
 * Keeps the running game's achievements fresh by invalidating its gameAchievementsProvider entry
 * every 60 seconds and whenever the stats-file change stream names that game. One RefreshLoop,
 * shared by the provider's listener and its dispose hook, holds the timer and the subscription for
 * the current game. Each change of running game re-attaches the loop and reloads the new game at
 * once.
 */
#include "app/sync/follow/RunningGameRefresh.h"

#include "app/steam/local/RunningGameHolders.h"
#include "app/steam/local/StatsWatchHolders.h"
#include "app/sync/loader/GameDataHolders.h"
#include "engine/async/Clock.h"

#include <chrono>
#include <memory>
#include <optional>

namespace kestrovin {

namespace {

constexpr Clock::Duration refreshInterval = std::chrono::seconds(60);

// The timer and the stats subscription of the one game the loop is attached to.
class RefreshLoop {
public:
    explicit RefreshLoop(Ref ref)
        : m_ref(std::move(ref))
    {
    }

    void attachRunningApp(std::optional<int> appId)
    {
        // Detaching first keeps at most one timer and one subscription, and leaves none when no
        // game runs.
        detach();
        if (!appId)
            return;
        const int id = *appId;
        const Ref ref = m_ref;
        m_statsChanges = m_ref.listen(statsFileChangesProvider, [ref, id](const AsyncValue<int>& changed) {
            if (const int* appId = changed.settledValue(); appId && *appId == id)
                ref.invalidate(gameAchievementsProvider(id));
        });
        m_timer = Clock::current().periodic(refreshInterval, [ref, id] { ref.invalidate(gameAchievementsProvider(id)); });
    }

    void detach()
    {
        m_timer.cancel();
        m_statsChanges.close();
    }

private:
    Ref m_ref;
    TimerHandle m_timer;
    Subscription m_statsChanges;
};

} // namespace

const ValueProvider<std::monostate> runningGameRefreshProvider([](Ref ref) {
    auto loop = std::make_shared<RefreshLoop>(ref);
    ref.onDispose([loop] { loop->detach(); });

    // The first game is loaded by whoever shows it; only later changes reload at once.
    loop->attachRunningApp(runningAppIdOf(ref.read(runningAppIdProvider)));
    ref.listen(runningAppIdProvider, [loop, ref](const AsyncValue<std::optional<int>>& running) {
        // A loading value keeps the current attachment unchanged.
        if (running.isLoading())
            return;
        const std::optional<int> appId = runningAppIdOf(running);
        loop->attachRunningApp(appId);
        if (appId)
            ref.invalidate(gameAchievementsProvider(*appId));
    });
    return std::monostate();
});

} // namespace kestrovin
