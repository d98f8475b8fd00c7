/*
 * Gathers single-app store requests into batches. loadStoreItem answers from cached results,
 * shares the pending future of an app already asked, or queues a new promise and schedules a flush
 * on a microtask, at most one pending at a time. flushStoreItemBatch moves the queued promises to
 * m_sent, asks the store client chunk by chunk, and completes each promise through answer. A
 * failed chunk records failure times and starts a timer that, after retryAfterFailureMs, calls
 * that chunk's listeners registered through whenRetryIsDue.
 */
#include "app/steam/online/StoreItemBatchLoader.h"

#include "app/steam/online/SteamImageUrls.h"
#include "app/steam/online/SteamStoreClient.h"
#include "engine/async/Clock.h"
#include "engine/async/Microtasks.h"
#include "engine/async/SharedFuture.h"

namespace kestrovin {

StoreItemBatchLoader::StoreItemBatchLoader(std::shared_ptr<SteamStoreClient> store)
    : m_store(std::move(store))
{
}

StoreItemBatchLoader::~StoreItemBatchLoader()
{
    // A loader that goes before its flush still answers its callers, absent: a future
    // left without a result would end without a value for whoever awaits it.
    for (const Waiter& waiter : std::as_const(m_waiters)) {
        waiter->addResult(std::nullopt);
        waiter->finish();
    }
}

QFuture<std::optional<StoreItem>> StoreItemBatchLoader::loadStoreItem(int appId)
{
    // Order of answers: a cached result, then an ask already pending, then the failure wait, and
    // only then a new queued ask.
    if (const auto answered = m_results.constFind(appId); answered != m_results.cend())
        return readyFuture(std::optional<StoreItem>(*answered));
    if (const auto pending = m_pending.constFind(appId); pending != m_pending.cend())
        return *pending;
    // An app that failed less than a minute ago answers absent at once and is not queued.
    if (!retryIsDue(appId))
        return readyFuture(std::optional<StoreItem>());
    auto waiter = std::make_shared<QPromise<std::optional<StoreItem>>>();
    waiter->start();
    QFuture<std::optional<StoreItem>> future = waiter->future();
    m_waiters.insert(appId, waiter);
    m_waitingOrder.append(appId);
    // A second ask before the flush, or while the app's chunk is in flight, finds this future in
    // m_pending and shares it.
    m_pending.insert(appId, future);
    // The weak pointer lets a loader destroyed before the microtask runs skip the flush; its
    // destructor has already answered the waiters.
    if (!m_flushScheduled) {
        m_flushScheduled = true;
        scheduleMicrotask([weak = weak_from_this()] {
            if (const auto self = weak.lock())
                self->flushStoreItemBatch();
        });
    }
    return future;
}

bool StoreItemBatchLoader::retryIsDue(int appId) const
{
    const auto failed = m_failedAt.constFind(appId);
    // An app that failed at t=10 000 is due again from t=70 000; an app that never failed is
    // always due.
    return failed == m_failedAt.cend() || Clock::current().monotonicMs() - *failed >= retryAfterFailureMs;
}

std::shared_ptr<void> StoreItemBatchLoader::whenRetryIsDue(int appId, std::function<void()> call)
{
    // Dropped handles leave expired weak pointers, which are pruned at each registration.
    std::erase_if(m_retryListeners, [](const std::weak_ptr<RetryListener>& listener) { return listener.expired(); });
    auto listener = std::make_shared<RetryListener>(RetryListener{appId, std::move(call)});
    m_retryListeners.push_back(listener);
    return listener;
}

void StoreItemBatchLoader::retryFailedChunk(const QList<int>& chunk)
{
    // Taken first: a call may add or drop listeners.
    std::vector<std::shared_ptr<RetryListener>> due;
    for (const std::weak_ptr<RetryListener>& weak : m_retryListeners) {
        // retryIsDue skips a listener whose app failed again in a later request; that later
        // failure's timer calls it instead.
        if (const auto listener = weak.lock(); listener && chunk.contains(listener->appId) && retryIsDue(listener->appId))
            due.push_back(listener);
    }
    for (const auto& listener : due)
        listener->call();
}

QCoro::Task<> StoreItemBatchLoader::flushStoreItemBatch()
{
    // self keeps the loader alive until every chunk is answered, so the promises in m_sent are
    // finished by answer rather than left to the destructor.
    const auto self = shared_from_this();
    m_flushScheduled = false;
    // Taking the list empties it, so asks made while this flush awaits start a new batch and a new
    // flush.
    const QList<int> batch = std::exchange(m_waitingOrder, {});
    for (const int appId : batch)
        m_sent.insert(appId, m_waiters.take(appId));

    // Chunks are sent one after another: 120 queued apps go out as 50, 50 and 20, each awaited
    // before the next.
    for (qsizetype start = 0; start < batch.size(); start += batchSize) {
        const QList<int> chunk = batch.mid(start, batchSize);
        std::optional<QHash<int, StoreItem>> items;
        try {
            items = co_await m_store->fetchStoreItems(chunk);
        } catch (...) {
            // Logged by the store client; these apps answer absent and are asked again.
        }
        if (!items) {
            // Timers that have already fired are dropped before a new one is kept.
            std::erase_if(m_retryTimers, [](const TimerHandle& timer) { return !timer.isActive(); });
            m_retryTimers.push_back(Clock::current().singleShot(
                Clock::Duration(retryAfterFailureMs), [weak = weak_from_this(), chunk] {
                    if (const auto loader = weak.lock())
                        loader->retryFailedChunk(chunk);
                }));
        }
        for (const int appId : chunk) {
            if (!items) {
                m_failedAt.insert(appId, Clock::current().monotonicMs());
                answer(appId, std::nullopt);
                continue;
            }
            // An app the store did not describe is cached with only its id and the fallback header
            // URL, so it is not asked again this run.
            StoreItem item = items->value(appId, StoreItem{appId, {}, fallbackStoreHeaderUrl(appId), {}, {}});
            m_failedAt.remove(appId);
            m_results.insert(appId, item);
            answer(appId, item);
        }
    }
}

void StoreItemBatchLoader::answer(int appId, const std::optional<StoreItem>& item)
{
    m_pending.remove(appId);
    // take removes the promise, so a second answer for the same id finds nothing and does nothing.
    if (const Waiter waiter = m_sent.take(appId)) {
        waiter->addResult(item);
        waiter->finish();
    }
}

} // namespace kestrovin
