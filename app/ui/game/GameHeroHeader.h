#pragma once

#include "app/sync/loader/GameAchievementsView.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace kestrovin {

class Container;
class ContentBadge;
class CoverageRequestButton;
class HolderWatcher;
class PlayingNowBadge;
class ReportProblemButton;
class TextLabel;
class TriageDistributionBar;

// "12 OF 40 UNLOCKED" and, while rows are left, the game's content badge.
class UnlockedCountLine : public QWidget {
    Q_OBJECT
public:
    UnlockedCountLine(Container& container, int appId, QWidget* parent = nullptr);
    void setView(const std::optional<GameAchievementsView>& view, bool hasRemaining);
    TextLabel* countLabel() const { return m_count; }
    QWidget* contentBadge() const { return m_badge; }

private:
    TextLabel* m_count = nullptr;
    QWidget* m_badge = nullptr;
};

// The distribution bar and the completion percent beside it.
class ProgressSummary : public QWidget {
    Q_OBJECT
public:
    explicit ProgressSummary(QWidget* parent = nullptr);
    void setView(const GameAchievementsView& view);
    // No view: the bar is as new, and waits for the next view's segments.
    void clear();
    TriageDistributionBar* bar() const { return m_bar; }
    TextLabel* percentLabel() const { return m_percent; }

private:
    std::optional<GameAchievementsView> m_view;
    TriageDistributionBar* m_bar = nullptr;
    TextLabel* m_percent = nullptr;
};

// The row along the bottom of the header: cover, badge, name, counts, progress and
// the report and coverage controls.
class GameHeaderContent : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize coverSize{132, 198};

    GameHeaderContent(Container& container, int appId, QWidget* parent = nullptr);
    void setContent(const QString& name, const std::optional<GameAchievementsView>& view, bool isRunning, bool hasRemaining);

    TextLabel* nameLabel() const { return m_name; }
    UnlockedCountLine* countLine() const { return m_countLine; }
    ProgressSummary* progressSummary() const { return m_progress; }
    QWidget* runningBadge() const { return m_badge; }
    QWidget* reportControls() const { return m_controls; }
    ReportProblemButton* reportButton() const { return m_report; }
    CoverageRequestButton* coverageButton() const { return m_coverage; }
    QWidget* cover() const { return m_cover; }
    // The column beside the cover: badge, name, counts, progress and controls.
    QWidget* textColumn() const { return m_column; }

private:
    void placeControls();

    Container* m_container;
    int m_appId;
    bool m_hasRemaining = false;
    QWidget* m_cover = nullptr;
    QWidget* m_column = nullptr;
    ReportProblemButton* m_report = nullptr;
    CoverageRequestButton* m_coverage = nullptr;
    QWidget* m_badge = nullptr;
    TextLabel* m_name = nullptr;
    UnlockedCountLine* m_countLine = nullptr;
    ProgressSummary* m_progress = nullptr;
    QWidget* m_controls = nullptr;
};

// The gradient from transparent to the page background that lies over the hero art.
class HeroFade : public QWidget {
    Q_OBJECT
public:
    explicit HeroFade(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The tall header of the Playing-now list: the game's hero art, moving at half the
// scroll speed, fading into the page background, with the header content over it.
class GameHeroHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int headerHeight = 400;

    GameHeroHeader(Container& container, int appId, QWidget* parent = nullptr);
    void setContent(const QString& name, const std::optional<GameAchievementsView>& view, bool isRunning, bool hasRemaining);
    // The list's scroll offset; the art moves by half of it.
    void setScrollOffset(int offset);

    GameHeaderContent* headerContent() const { return m_content; }
    QWidget* heroImage() const { return m_hero; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeHero();

    QWidget* m_hero = nullptr;
    HeroFade* m_fade = nullptr;
    GameHeaderContent* m_content = nullptr;
    int m_offset = 0;
};

} // namespace kestrovin
