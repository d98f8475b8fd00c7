#include "app/ui/game/AchievementSliverList.h"

#include "app/ui/game/AchievementIcon.h"
#include "app/ui/game/AchievementListItem.h"
#include "app/ui/game/ExpandedAchievementsNotifier.h"
#include "engine/state/Container.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kestrovin {

AchievementSliverList::AchievementSliverList(Container& container, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(rowGap);
    m_layout->addStretch(1);
    m_open = container.read(expandedAchievementsProvider);
    m_openRows = container.listen(expandedAchievementsProvider, [this](const QSet<QString>& open) { followOpenRows(open); });
}

AchievementSliverList::~AchievementSliverList()
{
    // The open set outlives every list: its listener must not call into a list that is gone.
    m_openRows.close();
}

void AchievementSliverList::setInsets(const QMargins& insets)
{
    m_layout->setContentsMargins(insets);
}

void AchievementSliverList::setRows(qint64 appId, const QList<AchievementRow>& rows)
{
    m_appId = appId;
    m_rows = rows;
    reconcile(firstBatch);
}

void AchievementSliverList::reconcile(int budget)
{
    const qint64 appId = m_appId;
    // Showing a child activates its parent's layout when that is out of date: without
    // this, every new item would lay out the whole list once more.
    m_layout->setEnabled(false);
    QHash<QString, AchievementListItem*> kept;
    QList<AchievementListItem*> ordered;
    ordered.reserve(m_rows.size());
    bool pending = false;
    bool changed = false;
    for (const AchievementRow& row : std::as_const(m_rows)) {
        const QString key = AchievementListItem::keyOf(row);
        if (kept.contains(key))
            continue; // one item per key; a repeated API name shows once
        AchievementListItem* item = m_byKey.take(key);
        if (item) {
            item->setRow(appId, row);
        } else if (budget > 0) {
            --budget;
            item = new AchievementListItem(*m_container, appId, row, this);
            // No size until the layout places it, so the icon band does not take the
            // corner it starts in for its place.
            item->resize(0, 0);
            item->setOpenInSet(m_open.contains(row.apiName));
            changed = true;
        } else {
            pending = true;
            continue;
        }
        kept.insert(key, item);
        ordered.push_back(item);
    }
    // What is left had no row any more.
    for (AchievementListItem* gone : std::as_const(m_byKey)) {
        m_layout->removeWidget(gone);
        delete gone;
        changed = true;
    }
    m_byKey = std::move(kept);
    m_items = std::move(ordered);
    for (int i = 0; i < m_items.size(); ++i) {
        AchievementListItem* item = m_items[i];
        QLayoutItem* at = m_layout->itemAt(i);
        if (at && at->widget() == item)
            continue;
        m_layout->removeWidget(item);
        m_layout->insertWidget(i, item);
        item->show();
        changed = true;
    }
    m_layout->setEnabled(true);
    // An equal list leaves the layout as it was.
    if (changed)
        m_layout->invalidate();
    scheduleIconBand();
    const bool wasPending = m_pending;
    m_pending = pending;
    if (pending)
        scheduleBatch();
    else if (wasPending)
        emit completed();
}

void AchievementSliverList::scheduleBatch()
{
    if (m_batchScheduled)
        return;
    m_batchScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_batchScheduled = false;
            if (!m_pending)
                return;
            reconcile(laterBatch);
            // The batch's items are placed before anything else runs: until the list and
            // the scroll area above it have grown, the layout would squeeze them into the
            // old height, where the icon band would take them for rows in view.
            for (int i = 0; i < 3; ++i)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        },
        Qt::QueuedConnection);
}

void AchievementSliverList::followOpenRows(const QSet<QString>& open)
{
    m_open = open;
    // Each item hears only whether its own row is in the set.
    for (AchievementListItem* item : std::as_const(m_items))
        item->setOpenInSet(open.contains(item->row().apiName));
}

bool AchievementSliverList::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
        findScrollArea();
        scheduleIconBand();
        break;
    case QEvent::LayoutRequest:
        scheduleIconBand();
        break;
    default:
        break;
    }
    return handled;
}

void AchievementSliverList::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    updateIconBand();
}

void AchievementSliverList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    scheduleIconBand();
}

bool AchievementSliverList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_viewport && event->type() == QEvent::Resize)
        scheduleIconBand();
    return QWidget::eventFilter(watched, event);
}

void AchievementSliverList::findScrollArea()
{
    QAbstractScrollArea* area = nullptr;
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if ((area = qobject_cast<QAbstractScrollArea*>(up)))
            break;
    }
    QWidget* viewport = area ? area->viewport() : nullptr;
    if (viewport == m_viewport)
        return;
    if (m_viewport)
        m_viewport->removeEventFilter(this);
    if (m_scrollBar)
        disconnect(m_scrollBar, nullptr, this, nullptr);
    m_viewport = viewport;
    m_scrollBar = area ? area->verticalScrollBar() : nullptr;
    if (area) {
        viewport->installEventFilter(this);
        connect(m_scrollBar, &QScrollBar::valueChanged, this, [this] { updateIconBand(); });
    }
}

void AchievementSliverList::scheduleIconBand()
{
    if (m_bandScheduled)
        return;
    m_bandScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_bandScheduled = false;
            updateIconBand();
        },
        Qt::QueuedConnection);
}

void AchievementSliverList::updateIconBand()
{
    // The band in this widget's coordinates: the viewport and iconBand px above and
    // below it; without a scroll area above, the whole list.
    int top = std::numeric_limits<int>::min() / 2;
    int bottom = std::numeric_limits<int>::max() / 2;
    if (!isVisible())
        return;
    if (m_viewport) {
        const int viewportTop = mapFrom(m_viewport, QPoint(0, 0)).y();
        top = viewportTop - iconBand;
        bottom = viewportTop + m_viewport->height() + iconBand;
    }
    // Row order, so the icons that come into the band ask for their slots top down.
    for (AchievementListItem* item : std::as_const(m_items)) {
        const QRect box = item->geometry();
        const bool near = box.isValid() && box.bottom() >= top && box.top() <= bottom;
        item->icon()->setActive(near);
    }
}

} // namespace kestrovin
