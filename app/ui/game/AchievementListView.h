#pragma once

#include "app/core/model/TriageBucket.h"
#include "app/sync/loader/GameAchievementsView.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace kestrovin {

class AchievementLoadError;
class AchievementSliverList;
class AllFilteredNotice;
class AnimationController;
class Container;
class GameHeroHeader;
class LocalSourceNotice;
class NoAchievementsNotice;
class PerfectGamePanel;
class ReloadBar;
class RemainingSection;
class ScrollOffsetStore;

// What the Playing-now list shows of one game. The page hands a new one in on every
// change; only the game's id makes a new list.
struct AchievementListViewInput {
    std::optional<GameAchievementsView> view; // kept while a reload runs
    bool isLoading = false;
    std::exception_ptr error; // only while there is no view and nothing loads
    QString name;
    bool isRunning = false;
    QSet<TriageBucket> hidden;
};

// The list state of one game: whether the Perfect Game panel lists the achievements.
struct AchievementListViewState {
    bool showUnlocked = false;
};

// One game's scrolling list: the hero header, the local-files notice and exactly one
// body (spinner, error, no achievements, the Perfect Game panel, or the remaining rows
// grouped by bucket). A new input is reconciled into the widgets already there, so a
// reload keeps the scroll position, hovered and open rows and loaded icons.
class AchievementListView : public QWidget {
    Q_OBJECT
public:
    AchievementListView(Container& container, int appId, std::function<void()> onRetry, QWidget* parent = nullptr);
    ~AchievementListView() override;

    int appId() const { return m_appId; }
    void setInput(AchievementListViewInput input);
    const AchievementListViewState& state() const { return m_state; }

    QScrollArea* scrollArea() const { return m_scroll; }
    GameHeroHeader* header() const { return m_header; }
    AchievementSliverList* rowList() const { return m_list; }
    RemainingSection* remainingSection() const { return m_remaining; }
    PerfectGamePanel* perfectGamePanel() const { return m_perfect; }
    AchievementLoadError* loadError() const { return m_error; }
    QWidget* loadingSpinner() const { return m_spinner; }
    NoAchievementsNotice* noAchievementsNotice() const { return m_noAchievements; }
    AllFilteredNotice* allFilteredNotice() const { return m_allFiltered; }
    LocalSourceNotice* localSourceNotice() const { return m_localNotice; }
    ReloadBar* reloadBar() const { return m_reloadBar; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();
    void toggleShowUnlocked();
    void scrolled(int value);
    // Puts the list back where it was for this game, after the layout has settled.
    void scheduleRestore();
    void restoreScrollOffset();

    Container* m_container;
    int m_appId;
    AchievementListViewInput m_input;
    AchievementListViewState m_state;
    std::shared_ptr<ScrollOffsetStore> m_offsets;
    // Set while content changes: the scroll bar is clamped then, and that must not be
    // taken for the user's offset.
    bool m_replacing = false;
    bool m_rangeChanging = false;
    bool m_cardMade = false;
    bool m_restoreWhenComplete = false;

    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr;
    GameHeroHeader* m_header = nullptr;
    LocalSourceNotice* m_localNotice = nullptr;
    QWidget* m_spinner = nullptr;
    AchievementLoadError* m_error = nullptr;
    NoAchievementsNotice* m_noAchievements = nullptr;
    PerfectGamePanel* m_perfect = nullptr;
    RemainingSection* m_remaining = nullptr;
    AchievementSliverList* m_list = nullptr;
    AllFilteredNotice* m_allFiltered = nullptr;
    ReloadBar* m_reloadBar = nullptr;
};

// The thin indeterminate bar across the top of the page while a shown game reloads.
class ReloadBar : public QWidget {
    Q_OBJECT
public:
    explicit ReloadBar(QWidget* parent = nullptr);
    void setRunning(bool running);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AnimationController* m_sweep = nullptr;
};

} // namespace kestrovin
