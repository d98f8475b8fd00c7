#pragma once

#include "app/steam/online/StoreItem.h"
#include "app/steam/online/StoreItemBatchLoader.h"
#include "engine/state/AsyncProvider.h"
#include "engine/state/ValueProvider.h"

#include <memory>
#include <optional>

namespace kestrovin {

// The one store-item batch loader of the run, over the store client of the Steam clients.
extern const ValueProvider<std::shared_ptr<StoreItemBatchLoader>> storeItemBatchLoaderProvider;

// Store data of one app, loaded through the batch loader: absent when its request failed.
extern const AsyncFamily<std::optional<StoreItem>> storeItemProvider;

} // namespace kestrovin
