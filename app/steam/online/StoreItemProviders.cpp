#include "app/steam/online/StoreItemProviders.h"

#include "engine/state/HolderStateError.h"

#include <QCoro/QCoroFuture>

namespace kestrovin {

// MERGE: build over the clients once steamClientsProvider is in:
//   return std::make_shared<StoreItemBatchLoader>(ref.watch(steamClientsProvider).store);
const ValueProvider<std::shared_ptr<StoreItemBatchLoader>> storeItemBatchLoaderProvider(
    [](Ref) -> std::shared_ptr<StoreItemBatchLoader> {
        throw HolderStateError("the store-item batch loader has no store client to use");
    });

const AsyncFamily<std::optional<StoreItem>> storeItemProvider(
    [](Ref ref, int appId) -> QCoro::Task<std::optional<StoreItem>> {
        const QFuture<std::optional<StoreItem>> item = ref.watch(storeItemBatchLoaderProvider)->loadStoreItem(appId);
        co_return co_await item;
    });

} // namespace kestrovin
