#pragma once

#include "app/steam/online/StoreItem.h"
#include "engine/async/TimerHandle.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QPromise>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrovin {

class SteamStoreClient;

// The per-app front of the store client. Apps asked during one turn of the event loop
// are sent together, 50 per request, one request after another; answers are kept for
// the run. An app that the store does not describe gets the fallback header image; the
// apps of a failed request answer absent and are asked again next time, but not before
// a minute has passed since that failure.
class StoreItemBatchLoader : public std::enable_shared_from_this<StoreItemBatchLoader> {
public:
    static constexpr int batchSize = 50;
    static constexpr qint64 retryAfterFailureMs = 60 * 1000;

    // Made with std::make_shared.
    explicit StoreItemBatchLoader(std::shared_ptr<SteamStoreClient> store);
    ~StoreItemBatchLoader();

    // Never fails.
    QFuture<std::optional<StoreItem>> loadStoreItem(int appId);
    // Calls back once the app, whose request failed, may be asked again; every app of
    // one failed request is called back in the same turn, so their next asks travel
    // together. The call stops when the returned handle is dropped.
    std::shared_ptr<void> whenRetryIsDue(int appId, std::function<void()> call);

private:
    using Waiter = std::shared_ptr<QPromise<std::optional<StoreItem>>>;

    QCoro::Task<> flushStoreItemBatch();
    void answer(int appId, const std::optional<StoreItem>& item);

    std::shared_ptr<SteamStoreClient> m_store;
    QHash<int, StoreItem> m_results;
    QHash<int, QFuture<std::optional<StoreItem>>> m_pending;
    QHash<int, Waiter> m_waiters;
    QList<int> m_waitingOrder; // the ids of m_waiters in the order they were asked
    QHash<int, Waiter> m_sent;
    struct RetryListener {
        int appId = 0;
        std::function<void()> call;
    };

    bool retryIsDue(int appId) const;
    void retryFailedChunk(const QList<int>& chunk);

    QHash<int, qint64> m_failedAt; // monotonic time of each app's last failed request
    std::vector<std::weak_ptr<RetryListener>> m_retryListeners;
    std::vector<TimerHandle> m_retryTimers;
    bool m_flushScheduled = false;
};

} // namespace kestrovin
