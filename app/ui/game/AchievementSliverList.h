#pragma once

#include "app/sync/loader/AchievementRow.h"
#include "engine/state/Subscription.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QScrollBar;
class QVBoxLayout;

namespace kestrovin {

class AchievementListItem;
class Container;

// The achievement rows of one game, for a scrolling page. A new list of rows is
// reconciled into the items by key ("ach-" and the API name): items are reused, moved,
// made and dropped, and an item whose row did not change is left alone. New items are
// made a screenful at once and the rest in batches on the next turns of the event loop,
// so a game with hundreds of achievements shows its first rows without waiting for the
// last. Only items within the viewport and 250 px around it resolve their icons.
class AchievementSliverList : public QWidget {
    Q_OBJECT

public:
    static constexpr int iconBand = 250;
    static constexpr int rowGap = 6;
    // New items made in the call that brings the rows, then in each later batch.
    static constexpr int firstBatch = 24;
    static constexpr int laterBatch = 48;

    explicit AchievementSliverList(Container& container, QWidget* parent = nullptr);
    ~AchievementSliverList() override;

    void setRows(qint64 appId, const QList<AchievementRow>& rows);
    void setInsets(const QMargins& insets);

    qint64 appId() const { return m_appId; }
    // Every row given has its item (no batch is still to come).
    bool isComplete() const { return !m_pending; }
    QList<AchievementListItem*> items() const { return m_items; }
    AchievementListItem* itemForKey(const QString& key) const { return m_byKey.value(key); }

signals:
    // The last batch of new items has been made.
    void completed();

protected:
    bool event(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Reconciles the rows into the items, making at most `budget` new ones; the rows
    // still without an item wait for the next batch.
    void reconcile(int budget);
    void scheduleBatch();
    void followOpenRows(const QSet<QString>& open);
    void findScrollArea();
    void scheduleIconBand();
    void updateIconBand();

    Container* m_container;
    qint64 m_appId = 0;
    QList<AchievementRow> m_rows;
    bool m_pending = false;
    bool m_batchScheduled = false;
    QVBoxLayout* m_layout;
    QList<AchievementListItem*> m_items;
    QHash<QString, AchievementListItem*> m_byKey;
    QSet<QString> m_open;
    Subscription m_openRows;
    // The viewport and scroll bar of the scroll area the list is in; null outside one.
    QPointer<QWidget> m_viewport;
    QPointer<QScrollBar> m_scrollBar;
    bool m_bandScheduled = false;
};

} // namespace kestrovin
