#include "app/ui/game/PlayingNowPage.h"

#include "app/steam/local/RunningGameHolders.h"
#include "app/sync/follow/FocusHolders.h"
#include "app/sync/loader/GameDataHolders.h"
#include "app/sync/loader/GameDataStateError.h"
#include "app/sync/library/LibraryHolders.h"
#include "app/ui/game/AchievementListView.h"
#include "app/ui/game/HiddenTriageBuckets.h"
#include "app/ui/game/PlayingNowNotices.h"
#include "engine/state/Container.h"
#include "engine/state/HolderWatcher.h"

namespace kestrovin {

PlayingNowPage::PlayingNowPage(Container& container, QWidget* parent)
    : TexturedPanel(&AppPalette::background, parent)
    , m_container(&container)
{
    setObjectName(QStringLiteral("playingNowPage"));
    m_watcher = new HolderWatcher(container, [this] { refresh(); }, this);
    m_watcher->refreshNow();
}

PlayingNowPage::~PlayingNowPage() = default;

AchievementListView* PlayingNowPage::listView() const
{
    return m_list;
}

NoGameInFocus* PlayingNowPage::noGameInFocus() const
{
    return m_noGame;
}

void PlayingNowPage::refresh()
{
    const std::optional<int> focused = m_watcher->watch(focusedGameProvider);
    if (!focused) {
        if (!m_noGame) {
            m_noGame = new NoGameInFocus;
            setContent(m_noGame);
        }
        return;
    }
    const int appId = *focused;
    if (!m_list || m_list->appId() != appId) {
        // Another game gets a list of its own: fresh state, its own scroll position.
        Container* container = m_container;
        m_list = new AchievementListView(*container, appId, [container, appId] {
            container->invalidate(gameAchievementsProvider(appId));
        });
        setContent(m_list);
    }

    const AsyncValue<GameAchievementsView> achievements = m_watcher->watch(gameAchievementsProvider(appId));
    AchievementListViewInput input;
    input.view = achievements.valueOrNone();
    input.isLoading = achievements.isLoading();
    if (!input.view && isGameDataStateError(achievements.error())) {
        // The loader fails with a state error, not an outside failure, when every source
        // answered and none knows a list for the game: Steam lists it without
        // achievements, and no retry changes that. It shows as such a game, kept while
        // the refresh loop loads it again as a shown list is.
        GameAchievementsView none;
        none.appId = appId;
        input.view = std::move(none);
    } else if (!input.view && !input.isLoading) {
        // The holder keeps its last error while it loads again: a retry shows the
        // spinner, not the old failure.
        input.error = achievements.error();
    }
    input.name = input.view && !input.view->gameName.isEmpty() ? input.view->gameName
                                                               : m_watcher->watch(gameNameProvider(appId));
    input.isRunning = runningAppIdOf(m_watcher->watch(runningAppIdProvider)) == appId;
    input.hidden = m_watcher->watch(hiddenTriageBucketsProvider);
    m_list->setInput(std::move(input));
}

} // namespace kestrovin
