/*
 * Keeps one process-wide, replaceable action for reaching the Playing-now page. Opening a game
 * selects it as the focused game, then runs that action, or navigates home when none is set.
 */
#include "app/ui/library/LibraryNavigation.h"

#include "app/ui/kit/AppNavigation.h"

#include "app/sync/follow/FocusHolders.h"
#include "engine/state/Container.h"

namespace kestrovin {

namespace {

ShowPlayingNow& showPlayingNow()
{
    static ShowPlayingNow show;
    return show;
}

} // namespace

void setShowPlayingNow(ShowPlayingNow show)
{
    showPlayingNow() = std::move(show);
}

void openGameFromLibrary(Container& container, const QObject* context, int appId)
{
    container.notifier(focusedGameProvider).selectFocusedGame(appId);
    if (showPlayingNow())
        showPlayingNow()(context);
    else
        navigateTo(context, AppRoute::home);
}

} // namespace kestrovin
