/*
 * Shows a small per-game content badge that follows the content index through a HolderWatcher.
 * Each refresh looks up the app's entry, and only a change of entry resets the tooltip, the size
 * hint and the painting. The static paint and toolTipFor take the entry as an argument, so the
 * widget's paintEvent and any other caller draw the same icon from the same data.
 */
#include "app/ui/library/ContentBadge.h"

#include "app/content/ContentProviders.h"
#include "app/ui/library/CardProgressTexts.h"
#include "app/ui/kit/AppPalette.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/Icons.h"
#include "engine/state/HolderWatcher.h"

#include <QPainter>

namespace kestrovin {

ContentBadge::ContentBadge(Container& container, int appId, bool circled, QWidget* parent)
    : QWidget(parent)
    , m_appId(appId)
    , m_circled(circled)
{
    followTheme(this);
    // The watcher calls refresh when a watched holder changes; refreshNow makes the first lookup
    // right away, so m_entry is set before the badge is laid out.
    m_watcher = new HolderWatcher(container, [this] { refresh(); }, this);
    m_watcher->refreshNow();
}

ContentBadge::~ContentBadge() = default;

void ContentBadge::refresh()
{
    const QMap<int, ContentIndexEntry> entries = m_watcher->watch(contentIndexEntriesProvider);
    std::optional<ContentIndexEntry> entry;
    if (const auto it = entries.constFind(m_appId); it != entries.constEnd())
        entry = *it;
    // An unchanged entry returns early, so repeated holder updates cost no relayout or repaint.
    if (entry == m_entry)
        return;
    m_entry = entry;
    setToolTip(toolTipFor(m_entry));
    // sizeHint jumps between zero and a square when an entry appears or goes away, so the layout
    // must be told.
    updateGeometry();
    update();
}

QSize ContentBadge::sizeHint() const
{
    if (!m_entry)
        return QSize(0, 0);
    // Circled doubles the side: 13 gives a 26 by 26 badge, leaving room for the circle around the
    // 13-pixel icon.
    const int side = m_circled ? int(defaultSize * 2) : int(defaultSize);
    return QSize(side, side);
}

QString ContentBadge::toolTipFor(const std::optional<ContentIndexEntry>& entry)
{
    if (!entry)
        return QString();
    return entry->hasHints ? hintsAvailableTooltip : tagsAvailableTooltip;
}

void ContentBadge::paint(QPainter& painter, const QRectF& rect, const std::optional<ContentIndexEntry>& entry,
                         bool circled, const AppPalette& palette)
{
    if (!entry)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (circled) {
        QColor ground = palette.background;
        ground.setAlphaF(0.6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ground);
        painter.drawEllipse(rect);
    }
    // The icon keeps the default size centred in rect whatever rect's size; a 26-wide rect puts it
    // from 6.5 to 19.5.
    const QRectF icon(rect.center() - QPointF(defaultSize / 2, defaultSize / 2), QSizeF(defaultSize, defaultSize));
    if (entry->hasHints)
        paintIcon(painter, IconRole::hint, icon, palette.warning);
    else
        paintIcon(painter, IconRole::tag, icon, palette.textMuted);
    painter.restore();
}

void ContentBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), m_entry, m_circled, paletteOf(this));
}

} // namespace kestrovin
