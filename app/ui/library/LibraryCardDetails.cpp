/*
 * Lays out and paints a card's text block: the name paragraph at the top left with the completion
 * percent on its first baseline at the right, the progress bar, and the count row with its check
 * icon or content badge at the right. Rows sit at fixed offsets from the block's top, so the
 * tooltip lookups hit-test the same geometry paint draws.
 */
#include "app/ui/library/LibraryCardDetails.h"

#include "app/ui/library/CardProgressBar.h"
#include "app/ui/library/CardProgressTexts.h"
#include "app/ui/library/ContentBadge.h"
#include "app/ui/kit/AppPalette.h"
#include "app/ui/kit/Icons.h"
#include "app/ui/kit/TypeScale.h"
#include "engine/canvas/Paragraph.h"

#include <QFontMetricsF>
#include <QPainter>

namespace kestrovin {

namespace {

constexpr qreal iconSide = 13;
constexpr qreal percentGap = 8;

// One font, built once, serves both drawing and measuring, so measured widths match the drawn
// text.
const QFont& monoFont()
{
    static const QFont font = typeFont(TypeRole::label);
    return font;
}

ParagraphStyle nameStyle(const AppPalette& palette)
{
    ParagraphStyle style;
    style.family = QString::fromLatin1(sansFamily);
    style.pixelSize = typePixelSize(TypeRole::small);
    style.weight = 400;
    style.alignment = Qt::AlignLeft;
    style.lineHeight = 1.25;
    // Names longer than two lines are cut at the second.
    style.maxLines = 2;
    style.color = palette.textPrimary;
    return style;
}

} // namespace

Paragraph layoutCardName(const QString& name, qreal width, const AppPalette& palette)
{
    // The width is kept at least 1, so a card narrower than the reserved percent still lays out.
    return layoutParagraph(name, std::max<qreal>(1, width), nameStyle(palette));
}

QRectF CardProgressCount::iconRect(const QRectF& rect)
{
    // A 13 px square, flush with the row's right edge and centred vertically.
    return QRectF(rect.right() - iconSide, rect.center().y() - iconSide / 2, iconSide, iconSide);
}

QRectF CardProgressCount::countRect(const QRectF& rect) const
{
    const std::optional<QString> text = progressCountText(progress);
    // No count text gives an empty rect, so the approximate tooltip cannot be hit.
    if (!text)
        return {};
    const QFontMetricsF metrics(monoFont());
    return QRectF(rect.left(), rect.top(), metrics.horizontalAdvance(*text), rect.height());
}

void CardProgressCount::paint(QPainter& painter, const QRectF& rect, const AppPalette& palette) const
{
    if (const std::optional<QString> text = progressCountText(progress)) {
        painter.setFont(monoFont());
        painter.setPen(hovered ? palette.textSecondary : palette.textMuted);
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, *text);
    }
    // A complete game shows the check in place of the content badge.
    if (complete)
        paintIcon(painter, IconRole::check, iconRect(rect), palette.success);
    else
        ContentBadge::paint(painter, iconRect(rect), contentEntry, false, palette);
}

QString CardProgressCount::toolTipAt(const QPointF& point, const QRectF& rect) const
{
    // The icon's hit area is grown by 3 px on each side.
    if (iconRect(rect).adjusted(-3, -3, 3, 3).contains(point)) {
        if (complete)
            return allUnlockedTooltip;
        return ContentBadge::toolTipFor(contentEntry);
    }
    // The approximate-count tooltip applies only over the count text itself, and only when the
    // progress says it is approximate.
    if (progress && progress->approximate && countRect(rect).contains(point))
        return approximateCountTooltip;
    return QString();
}

QRectF LibraryCardDetails::countRowRect(const QRectF& rect)
{
    return QRectF(rect.left(), rect.top() + countTop, rect.width(), countHeight);
}

qreal LibraryCardDetails::nameWidth(const QRectF& rect, const std::optional<GameProgress>& progress)
{
    const std::optional<int> percent = completionPercent(progress);
    // With no percent to show, the name takes the whole width.
    if (!percent)
        return rect.width();
    const QFontMetricsF metrics(monoFont());
    // The width of "100%" is reserved whatever the actual percent, so the name's wrapping does not
    // move as the percent changes; e.g. a 180 px block with a 30 px "100%" leaves 180 − 30 − 8 =
    // 142 px.
    return rect.width() - metrics.horizontalAdvance(QStringLiteral("100%")) - percentGap;
}

CardProgressCount LibraryCardDetails::count() const
{
    return CardProgressCount{game.appid, progress, complete, hovered, contentEntry};
}

void LibraryCardDetails::paint(QPainter& painter, const QRectF& rect, const AppPalette& palette) const
{
    // Green once complete, the accent otherwise; the percent and the bar share this colour.
    const QColor color = complete ? palette.success : palette.accent;
    const QPointF nameAt(rect.left(), rect.top() + top);
    std::optional<Paragraph> made;
    const Paragraph* paragraph = name;
    // With no paragraph kept by the caller, the name is laid out here for this paint only.
    if (!paragraph) {
        made = layoutCardName(game.name, nameWidth(rect, progress), palette);
        paragraph = &*made;
    }
    paragraph->paint(painter, nameAt);

    if (const std::optional<int> percent = completionPercent(progress)) {
        // An empty name has no lines, so the percent falls back to 0.8 of a small line's height as
        // its baseline.
        const qreal baseline = paragraph->lines().isEmpty() ? typeLineHeight(TypeRole::small) * 0.8
                                                             : paragraph->lines().first().baseline;
        painter.setFont(monoFont());
        painter.setPen(color);
        const QString text = completionPercentText(*percent);
        const QFontMetricsF metrics(monoFont());
        // The percent is right-aligned to the block's edge, inside the space nameWidth reserved.
        painter.drawText(QPointF(rect.right() - metrics.horizontalAdvance(text), nameAt.y() + baseline), text);
    }

    const CardProgressBar bar{progressBarRatio(progress), color};
    bar.paint(painter, QRectF(rect.left(), rect.top() + barTop, rect.width(), CardProgressBar::height), palette);
    count().paint(painter, countRowRect(rect), palette);
}

} // namespace kestrovin
