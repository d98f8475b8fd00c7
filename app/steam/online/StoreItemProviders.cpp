#include "app/steam/online/StoreItemProviders.h"

#include "app/steam/online/SteamClients.h"

#include <QCoro/QCoroFuture>

namespace kestrovin {

const ValueProvider<std::shared_ptr<StoreItemBatchLoader>> storeItemBatchLoaderProvider([](Ref ref) {
    return std::make_shared<StoreItemBatchLoader>(ref.watch(steamClientsProvider).store);
});

const AsyncFamily<std::optional<StoreItem>> storeItemProvider(
    [](Ref ref, int appId) -> QCoro::Task<std::optional<StoreItem>> {
        const QFuture<std::optional<StoreItem>> item = ref.watch(storeItemBatchLoaderProvider)->loadStoreItem(appId);
        co_return co_await item;
    });

} // namespace kestrovin
