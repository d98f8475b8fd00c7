#pragma once

#include "app/sync/loader/AchievementRow.h"
#include "engine/state/Subscription.h"

#include <QWidget>

#include <optional>

namespace kestrovin {

class AnimationController;
class Container;
class UnlockToastCard;

// Shows the running game's new unlocks one at a time, oldest first: each card drops in
// from above, stays and fades out in 3.6 s. It lies over its parent's top edge, covers
// only the card's box while a card shows (nothing otherwise) and lets every click
// through to the page.
//
// It also keeps the refresh loop of the running game and the backfill alive for as
// long as it lives, which is the whole run: from its start the program follows the
// running game.
class UnlockToastOverlay : public QWidget {
    Q_OBJECT

public:
    // The container must outlive the overlay; `parent` is the area it lies over.
    UnlockToastOverlay(Container& container, QWidget* parent);
    ~UnlockToastOverlay() override;

    AnimationController* controller() const { return m_controller; }
    const std::optional<AchievementRow>& current() const { return m_current; }
    UnlockToastCard* card() const { return m_card; }

    // Shows the oldest queued unlock unless a card shows already.
    void showNextUnlockToast();
    // The card's run ended: it goes from the queue, and the next one shows.
    void onUnlockToastFinished();

    static constexpr int topOffset = 28;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void followAnimation(qreal value);

    Container* m_container;
    AnimationController* m_controller;
    UnlockToastCard* m_card;
    std::optional<AchievementRow> m_current;
    Subscription m_refreshLoop;
    Subscription m_backfill;
    Subscription m_focus;
    Subscription m_queue;
};

} // namespace kestrovin
