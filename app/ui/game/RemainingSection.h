#pragma once

#include "app/sync/loader/GameAchievementsView.h"
#include "app/ui/game/TriageGrouping.h"
#include "app/ui/kit/TexturedPanel.h"
#include "engine/state/Subscription.h"

#include <QStringList>

namespace kestrovin {

class Container;
class KitButton;
class TextLabel;
class TriageFilterChips;

// The warning over a game with missable achievements left: how many, what that means,
// and how many of them are not verified yet.
class MissableWarning : public TexturedPanel {
    Q_OBJECT
public:
    explicit MissableWarning(QWidget* parent = nullptr);
    void setCounts(MissableCounts counts);

    TextLabel* countLabel() const { return m_count; }
    TextLabel* unverifiedLabel() const { return m_unverified; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextLabel* m_count = nullptr;
    TextLabel* m_unverified = nullptr;
};

// "WHAT'S LEFT · n REMAINING", and a button that opens or closes the hints of every
// visible row that has one.
class RemainingHeader : public QWidget {
    Q_OBJECT
public:
    RemainingHeader(Container& container, QWidget* parent = nullptr);
    ~RemainingHeader() override;

    void setRemaining(int remaining, QStringList hintIds);
    TextLabel* label() const { return m_label; }
    KitButton* toggleButton() const { return m_toggle; }

private:
    void refreshToggle();
    void pressed();

    Container* m_container;
    TextLabel* m_label = nullptr;
    KitButton* m_toggle = nullptr;
    QStringList m_hintIds;
    QSet<QString> m_open;
    Subscription m_openRows;
};

// What sits over the remaining rows: the missable warning, the count with the hint
// toggle, and the bucket chips.
class RemainingSection : public QWidget {
    Q_OBJECT
public:
    RemainingSection(Container& container, QWidget* parent = nullptr);

    // `grouped` are the visible rows in list order; `hidden` the hidden buckets.
    void setContent(const GameAchievementsView& view, const QList<AchievementRow>& grouped, const QSet<TriageBucket>& hidden);

    MissableWarning* missableWarning() const { return m_warning; }
    RemainingHeader* header() const { return m_header; }
    TriageFilterChips* chips() const { return m_chips; }

private:
    MissableWarning* m_warning = nullptr;
    RemainingHeader* m_header = nullptr;
    TriageFilterChips* m_chips = nullptr;
};

} // namespace kestrovin
