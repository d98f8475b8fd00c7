/*
 * Lays out one clickable chip per triage bucket in a wrapping row. The container creates all four
 * chips up front in bucketOrder, hidden. setCounts gives each chip its count and active state and
 * shows only buckets with a positive count. arrange places the shown chips left to right and wraps
 * a chip that would overflow. The same pass, run without placing, answers heightForWidth, so the
 * reported height matches the placement. A tap passes the chip's bucket to the toggle callback.
 */
#include "app/ui/game/TriageFilterChips.h"

#include "app/ui/game/TriageText.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/TypeScale.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>

namespace kestrovin {

namespace {

constexpr int chipSpacing = 8;
constexpr qreal padX = 10;
constexpr qreal triageChipHeight = 26;

PaletteSlot bucketSlot(TriageBucket bucket)
{
    switch (bucket) {
    case TriageBucket::missable:
        return &AppPalette::tagMissable;
    case TriageBucket::ngPlus:
        return &AppPalette::tagNgPlus;
    case TriageBucket::other:
        return &AppPalette::tagOther;
    case TriageBucket::guaranteed:
        return &AppPalette::tagStory;
    }
    // Covers a value outside the enum's listed cases.
    return &AppPalette::tagOther;
}

constexpr TriageBucket bucketOrder[] = {TriageBucket::missable, TriageBucket::ngPlus, TriageBucket::other, TriageBucket::guaranteed};

} // namespace

TriageFilterChip::TriageFilterChip(TriageBucket bucket, QWidget* parent)
    : ClickableSurface(parent)
    , m_bucket(bucket)
{
    setBorderRadius(3);
    setAccessibleName(triageBucketLabel(bucket));
}

void TriageFilterChip::setState(int count, bool active)
{
    // An unchanged state skips the relayout and repaint.
    if (m_count == count && m_active == active)
        return;
    m_count = count;
    m_active = active;
    // The count is part of the text, so the chip's width and its size hint change with it.
    updateGeometry();
    update();
}

QString TriageFilterChip::text() const
{
    return triageChipText(m_bucket, m_count);
}

QSize TriageFilterChip::sizeHint() const
{
    const QFontMetricsF metrics(typeFont(TypeRole::label));
    // Text advance plus 10 px on each side by 26 px: a 60.4 px caption gives QSizeF(80.4, 26),
    // which rounds to 80 by 26.
    return QSizeF(metrics.horizontalAdvance(text()) + 2 * padX, triageChipHeight).toSize();
}

void TriageFilterChip::paintEvent(QPaintEvent*)
{
    const AppPalette& palette = paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor bucketColor = palette.*bucketSlot(m_bucket);
    // An active chip is tinted and outlined in its bucket's colour; an inactive one is
    // plain, its muted text alone.
    if (m_active) {
        QColor tint = bucketColor;
        // The fill is the bucket colour at 14% opacity, with a full-strength outline.
        tint.setAlphaF(0.14);
        painter.setBrush(tint);
        painter.setPen(QPen(bucketColor, 1));
        painter.drawRoundedRect(box, 3, 3);
    }
    paintInk(painter);
    painter.setFont(typeFont(TypeRole::label));
    painter.setPen(m_active ? bucketColor : palette.textMuted);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

TriageFilterChips::TriageFilterChips(OnToggle onToggle, QWidget* parent)
    : QWidget(parent)
    , m_onToggle(std::move(onToggle))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets layouts ask heightForWidth, since wrapping makes the height depend on the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (TriageBucket bucket : bucketOrder) {
        auto* chip = new TriageFilterChip(bucket, this);
        chip->setOnTap([this, bucket] {
            if (m_onToggle)
                m_onToggle(bucket);
        });
        // Chips stay hidden until setCounts shows the ones with rows.
        chip->hide();
        m_chips[bucket] = chip;
    }
}

void TriageFilterChips::setCounts(const std::map<TriageBucket, int>& counts, const QSet<TriageBucket>& hidden)
{
    for (TriageBucket bucket : bucketOrder) {
        const auto found = counts.find(bucket);
        const int count = found == counts.end() ? 0 : found->second;
        TriageFilterChip* chip = m_chips[bucket];
        chip->setState(count, !hidden.contains(bucket));
        // A bucket with no locked rows loses its chip, whether or not it is hidden.
        chip->setVisible(count > 0);
    }
    // Places the chips now at the current width, because resizeEvent fires only when the size
    // changes.
    arrange(width(), true);
    updateGeometry();
}

QList<TriageFilterChip*> TriageFilterChips::shownChips() const
{
    QList<TriageFilterChip*> shown;
    for (TriageBucket bucket : bucketOrder) {
        // isHidden checks the chip's own hide state, so this works before the container itself is
        // shown.
        if (!m_chips.at(bucket)->isHidden())
            shown.append(m_chips.at(bucket));
    }
    return shown;
}

int TriageFilterChips::arrange(int width, bool apply) const
{
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (TriageFilterChip* chip : shownChips()) {
        const QSize size = chip->sizeHint();
        // x > 0 lets a row's first chip stay even if it is wider than the width. Over 200 px with
        // 90 px chips, the second chip lands at 98 (98 + 90 ≤ 200) and the third wraps (196 + 90 >
        // 200).
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += rowHeight + chipSpacing;
            rowHeight = 0;
        }
        if (apply)
            chip->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + chipSpacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    // With no shown chips the height is 0.
    return rowHeight > 0 ? y + rowHeight : 0;
}

int TriageFilterChips::heightForWidth(int width) const
{
    return arrange(width, false);
}

QSize TriageFilterChips::sizeHint() const
{
    int width = 0;
    for (TriageFilterChip* chip : shownChips())
        width += chip->sizeHint().width() + chipSpacing;
    // The trailing spacing after the last chip is dropped; max keeps an empty row at width 0.
    return {std::max(0, width - chipSpacing), int(triageChipHeight)};
}

void TriageFilterChips::resizeEvent(QResizeEvent* event)
{
    arrange(event->size().width(), true);
}

} // namespace kestrovin
