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
// made and dropped, and an item whose row did not change is left alone. Only items
// within the viewport and 250 px around it resolve their icons.
class AchievementSliverList : public QWidget {
    Q_OBJECT

public:
    static constexpr int iconBand = 250;
    static constexpr int rowGap = 6;

    explicit AchievementSliverList(Container& container, QWidget* parent = nullptr);
    ~AchievementSliverList() override;

    void setRows(qint64 appId, const QList<AchievementRow>& rows);
    void setInsets(const QMargins& insets);

    qint64 appId() const { return m_appId; }
    QList<AchievementListItem*> items() const { return m_items; }
    AchievementListItem* itemForKey(const QString& key) const { return m_byKey.value(key); }

protected:
    bool event(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followOpenRows(const QSet<QString>& open);
    void findScrollArea();
    void scheduleIconBand();
    void updateIconBand();

    Container* m_container;
    qint64 m_appId = 0;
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
