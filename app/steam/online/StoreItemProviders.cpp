#include "app/steam/online/StoreItemProviders.h"

#include "app/steam/online/SteamClients.h"

#include <QCoro/QCoroFuture>

#include <memory>

namespace kestrovin {

const ValueProvider<std::shared_ptr<StoreItemBatchLoader>> storeItemBatchLoaderProvider([](Ref ref) {
    return std::make_shared<StoreItemBatchLoader>(ref.watch(steamClientsProvider).store);
});

const AsyncFamily<std::optional<StoreItem>> storeItemProvider(
    [](Ref ref, int appId) -> QCoro::Task<std::optional<StoreItem>> {
        const std::shared_ptr<StoreItemBatchLoader> loader = ref.watch(storeItemBatchLoaderProvider);
        const QFuture<std::optional<StoreItem>> loading = loader->loadStoreItem(appId);
        std::optional<StoreItem> item = co_await loading;
        // A failed request is not the answer for the run: while a page still uses this
        // app's holder, it asks again once the loader allows it (a minute after the
        // failure). A holder made afresh later asks at once when that minute has passed.
        if (!item && ref.isCurrent()) {
            std::shared_ptr<void> retry = loader->whenRetryIsDue(appId, [ref] { ref.invalidateSelf(); });
            ref.onDispose([retry]() mutable { retry.reset(); });
        }
        co_return item;
    });

} // namespace kestrovin
