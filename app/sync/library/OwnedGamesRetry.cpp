/*
 * Runs the retry as a loop. arm records the build and the service, then schedules an ask. The
 * timer or askNow starts askAgain. askAgain either schedules again after a failure, or disarms and
 * invalidates the build after a success. m_generation ties each callback to one arming, so dispose
 * hooks and answers left from an earlier arm do nothing.
 */
#include "app/sync/library/OwnedGamesRetry.h"

#include "app/core/AppLog.h"
#include "app/core/TracedError.h"
#include "app/sync/library/LibraryList.h"

#include <exception>

namespace kestrovin {

void OwnedGamesRetry::arm(const Ref& build, LibraryListService service)
{
    if (!build.isCurrent())
        return;
    // Clearing the previous arm moves the generation, so the old build's dispose hook and any ask
    // in flight no longer act.
    disarm();
    m_build = build;
    m_service = std::move(service);
    const quint64 generation = m_generation;
    build.onDispose([weak = weak_from_this(), generation] {
        if (const auto self = weak.lock(); self && self->m_generation == generation)
            self->disarm();
    });
    scheduleAsk();
}

void OwnedGamesRetry::askNow()
{
    // m_asking keeps a second fetch from starting while one is still being awaited.
    if (!isArmed() || m_asking)
        return;
    m_timer.cancel();
    askAgain(shared_from_this(), m_generation);
}

void OwnedGamesRetry::disarm()
{
    ++m_generation;
    m_timer.cancel();
    m_build = Ref();
    m_service.reset();
    m_asking = false;
}

void OwnedGamesRetry::scheduleAsk()
{
    // The timer is owned here, so it never outlives this object.
    m_timer = Clock::current().singleShot(interval, [this] { askNow(); });
}

QCoro::Task<> OwnedGamesRetry::askAgain(std::shared_ptr<OwnedGamesRetry> self, quint64 generation)
{
    self->m_asking = true;
    const Ref build = self->m_build;
    const LibraryListService service = *self->m_service;
    std::exception_ptr failure;
    int owned = 0;
    try {
        const OwnedGamesFetch fetched = co_await fetchOwnedGamesAndCache(service);
        owned = int(fetched.games.size());
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked after the await: an arm or disarm during the fetch moved the generation, and disarm
    // already reset m_asking, so this answer is dropped untouched.
    if (self->m_generation != generation || !build.isCurrent())
        co_return;
    self->m_asking = false;
    if (failure) {
        // Said once, by the build that went without; the asks after it stay quiet.
        logDebug(QStringLiteral("[library] owned-games asked again, failed: ") + describeError(failure));
        self->scheduleAsk();
        co_return;
    }
    logInfo(QStringLiteral("[library] owned games came on a later ask → %1 games with stats").arg(owned));
    // Disarmed before the invalidation, so a new build that arms again starts from a cleared
    // state.
    self->disarm();
    build.invalidateSelf();
}

} // namespace kestrovin
