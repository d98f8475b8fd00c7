/*
 * Draws a tag chip: a 1 px border and the upper-cased label, both in the tag's palette colour. An
 * unverified tag also gets a warning-coloured alert icon before the label. sizeHint and paintEvent
 * use the same order of padding, optional marker plus gap, then text, so the painted content fits
 * the hinted width.
 */
#include "app/ui/game/AchievementTagChip.h"

#include "app/ui/game/RowAccentColor.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/Icons.h"
#include "app/ui/kit/TypeScale.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kestrovin {

namespace {

constexpr qreal tagPadding = 5;
constexpr qreal markerSide = 9;
constexpr qreal markerGap = 3;
constexpr int tagHeight = 16;

} // namespace

AchievementTagChip::AchievementTagChip(AchievementTag tag, bool unverified, QWidget* parent)
    : QWidget(parent)
    , m_tag(tag)
    , m_unverified(unverified)
{
    // The accessible name keeps the label's written case, unlike the painted text.
    setAccessibleName(label(tag));
    followTheme(this);
}

QString AchievementTagChip::label(AchievementTag tag)
{
    switch (tag) {
    case AchievementTag::missable:
        return QStringLiteral("Missable");
    case AchievementTag::ngPlus:
        return QStringLiteral("NG+");
    case AchievementTag::dlc:
        return QStringLiteral("DLC");
    case AchievementTag::online:
        return QStringLiteral("Online");
    case AchievementTag::coop:
        return QStringLiteral("Co-op");
    case AchievementTag::grind:
        return QStringLiteral("Grind");
    case AchievementTag::storyGuaranteed:
        break;
    }
    // storyGuaranteed falls through to Story, and so does any value the switch does not name.
    return QStringLiteral("Story");
}

QFont AchievementTagChip::chipFont() const
{
    return typeFont(TypeRole::label);
}

QSize AchievementTagChip::sizeHint() const
{
    const QFontMetricsF metrics(chipFont());
    // Worked example: a 40 px label gives 5 + 40 + 5 = 50. An unverified tag adds 9 + 3 for 62.
    // The sum is rounded up to whole pixels.
    qreal width = 2 * tagPadding + metrics.horizontalAdvance(label(m_tag).toUpper());
    if (m_unverified)
        width += markerSide + markerGap;
    return QSize(static_cast<int>(std::ceil(width)), tagHeight);
}

void AchievementTagChip::paintEvent(QPaintEvent*)
{
    const AppPalette& palette = paletteOf(this);
    const QColor color = palette.*tagColorSlot(m_tag);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1 px antialiased stroke on whole pixels just inside the
    // widget's edge.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));

    qreal x = tagPadding;
    if (m_unverified) {
        // The marker is centred vertically in the chip's actual height.
        const QRectF marker(x, (height() - markerSide) / 2.0, markerSide, markerSide);
        paintIcon(painter, IconRole::alert, marker, palette.warning);
        x += markerSide + markerGap;
    }
    painter.setFont(chipFont());
    painter.setPen(color);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, label(m_tag).toUpper());
}

} // namespace kestrovin
