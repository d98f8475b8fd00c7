#pragma once

#include "app/steam/local/LocalSteamSnapshot.h"
#include "engine/state/AsyncValue.h"
#include "engine/state/Notifier.h"
#include "engine/state/NotifierProvider.h"

#include <optional>

namespace kestrovin {

// Which game the Playing-now page shows. It follows the running game, starts from the
// game last opened (kept in the settings) and, when there is neither, adopts the
// installed game played most recently once the local snapshot arrives. Once a game is
// focused the focus never goes back to none; a game that stops keeps it.
class FocusedGameNotifier : public Notifier<std::optional<int>> {
public:
    std::optional<int> build(Ref ref) override;

    // Focuses the game and remembers it as the last one opened; the save is not awaited.
    void selectFocusedGame(int appId);

private:
    std::optional<int> buildFocusedGame(const Ref& ref);
    void followRunningGame(const AsyncValue<std::optional<int>>& running);
    void adoptMostRecentlyPlayed(const AsyncValue<LocalSteamSnapshot>& snapshot);
    void rememberLastOpened(int appId) const;
};

extern const NotifierProvider<FocusedGameNotifier> focusedGameProvider;

} // namespace kestrovin
