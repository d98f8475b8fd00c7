#pragma once

#include "app/ui/kit/TexturedPanel.h"

#include <QPointer>

namespace kestrovin {

class AchievementListView;
class Container;
class HolderWatcher;
class NoGameInFocus;

// The page of "/": the game in focus with its header and its remaining achievements,
// or how to get a game into focus. It loads nothing itself: it watches the focus and
// the game's achievements and asks them to reload.
class PlayingNowPage : public TexturedPanel {
    Q_OBJECT
public:
    explicit PlayingNowPage(Container& container, QWidget* parent = nullptr);
    ~PlayingNowPage() override;

    // The list of the focused game; none without a focus.
    AchievementListView* listView() const;
    NoGameInFocus* noGameInFocus() const;

private:
    void refresh();

    Container* m_container;
    HolderWatcher* m_watcher = nullptr;
    QPointer<AchievementListView> m_list;
    QPointer<NoGameInFocus> m_noGame;
};

} // namespace kestrovin
