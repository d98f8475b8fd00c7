#pragma once

#include "app/steam/local/RunningGamePollState.h"
#include "engine/state/StreamProvider.h"
#include "engine/state/ValueProvider.h"

#include <memory>
#include <optional>

namespace kestrovin {

class ProcessList;

// The machine's process table; tests put a fake in its place.
extern const ValueProvider<std::shared_ptr<const ProcessList>> processListProvider;
// The smoothing state of the running-game poll; it lives as long as this holder.
extern const ValueProvider<std::shared_ptr<RunningGamePollState>> runningGamePollStateProvider;
// The app id of the game running now, or none; only changes are passed on.
extern const StreamProvider<std::optional<int>> runningAppIdProvider;

// The running game of a state of runningAppIdProvider: none also while it is not known yet.
inline std::optional<int> runningAppIdOf(const AsyncValue<std::optional<int>>& running)
{
    return running.valueOrNone().value_or(std::nullopt);
}

} // namespace kestrovin
