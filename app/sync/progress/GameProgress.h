#pragma once

namespace kestrovin {

// How many achievements of a game are unlocked out of how many. `approximate`: the
// unlocked count comes from the local stats file, not from a stored list. A game with
// nothing usable is (false, 0, 0).
struct GameProgress {
    bool approximate = false;
    int total = 0;
    int unlocked = 0;

    friend bool operator==(const GameProgress&, const GameProgress&) = default;
};

} // namespace kestrovin
