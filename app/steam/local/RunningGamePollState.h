#pragma once

#include <optional>

namespace kestrovin {

// The smoothing of the running-game poll: the game last seen running and how many
// looks in a row have missed it since. Shared by every poll stream of one holder, so
// a new stream continues the counts.
struct RunningGamePollState {
    std::optional<int> lastAppId;
    int misses = 0;
};

} // namespace kestrovin
