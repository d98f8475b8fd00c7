#pragma once

#include "app/steam/online/SteamCommunityReader.h"
#include "engine/state/ValueProvider.h"

#include <memory>

namespace kestrovin {

// The Community reader of the current account: its page client, the account's local
// unlock times and the Web API client's private mark.
extern const ValueProvider<std::shared_ptr<SteamCommunityReader>> steamCommunityReaderProvider;

} // namespace kestrovin
