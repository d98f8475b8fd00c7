/*
 * Paints the 1920 × 1080 perfect-game share card and builds the texts it shows.
 * paintPerfectGameCardOn draws the background and optional hero, the cover box top left, then the
 * badge, product word, name and stats to its right, then the heading and rarest row below; every
 * length is a fraction of the card's width or height. paintPerfectGameCard moves the inputs into a
 * painting callback handed to encodePicturePng.
 */
#include "app/ui/showcase/PerfectGameCard.h"

#include "app/ui/game/TriageGrouping.h"
#include "app/ui/showcase/ShowcaseText.h"
#include "engine/canvas/ImageCover.h"
#include "engine/canvas/Paragraph.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrovin {

namespace {

constexpr qreal cardW = perfectGameCardSize.width();
constexpr qreal cardH = perfectGameCardSize.height();

QColor withAlpha(QColor color, qreal opacity)
{
    // Scales the colour's existing alpha, so a colour at alpha 0.4 given 0.5 ends at 0.2.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

ParagraphStyle styleOf(const QString& family, qreal size, const QColor& color, Qt::Alignment alignment,
                       int maxLines, qreal spacing = 0, int weight = 400)
{
    ParagraphStyle style;
    style.family = family;
    style.pixelSize = size;
    style.color = color;
    style.alignment = alignment;
    style.maxLines = maxLines;
    style.letterSpacing = spacing;
    style.weight = weight;
    return style;
}

const QString sans = QStringLiteral("NotoSans");
const QString mono = QStringLiteral("NotoSansMono");

} // namespace

int completePercent(int unlocked, int total)
{
    // A non-positive total gives 0 before any division; the product below is taken in qint64 so
    // 100 × unlocked cannot overflow, and 56 of 57 gives 5600 / 57 = 98.
    if (total <= 0)
        return 0;
    // Whole numbers only, so 57 of 57 is exactly 100 and nothing rounds up to it.
    return int((qint64(100) * unlocked) / total);
}

QList<CardStat> buildCardStats(const PerfectGameCardData& data)
{
    QList<CardStat> stats;
    stats.append({QStringLiteral("ACHIEVEMENTS"), QStringLiteral("%1 / %2").arg(data.unlocked).arg(data.total)});
    stats.append({QStringLiteral("COMPLETE"), QStringLiteral("%1%").arg(completePercent(data.unlocked, data.total))});
    if (data.playtimeMinutes) {
        const qint64 minutes = *data.playtimeMinutes;
        // Hours are whole and cut off: 45 minutes shows as 45 min, 150 as 2 h.
        const qint64 hours = minutes / 60;
        stats.append({QStringLiteral("PLAYTIME"),
                      hours < 1 ? QStringLiteral("%1 min").arg(minutes) : QStringLiteral("%1 h").arg(hours)});
    }
    return stats;
}

QString rarestPercentText(std::optional<double> percent)
{
    if (!percent)
        return {};
    if (*percent >= 10)
        return QStringLiteral("%1%").arg(qint64(std::round(*percent)));
    return QStringLiteral("%1%").arg(*percent, 0, 'f', 1);
}

QList<AchievementRow> selectRarestRows(const QList<AchievementRow>& rows)
{
    QList<AchievementRow> sorted = rows;
    // Stable, so rows that compare equal keep the order they came in.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const AchievementRow& a, const AchievementRow& b) { return compareByGlobalPercent(a, b) < 0; });
    if (sorted.size() > 5)
        sorted.resize(5);
    return sorted;
}

void paintCoverBox(QPainter& painter, const QRectF& rect, const std::optional<QImage>& image, const QString& name,
                   const QColor& nameColor, const QColor& fillColor)
{
    const qreal w = rect.width();
    painter.save();
    QPainterPath clip;
    // Clip to a rounded rect whose radius is 4.5 % of the width; save and restore keep the clip
    // from reaching later drawing.
    clip.addRoundedRect(rect, 0.045 * w, 0.045 * w);
    painter.setClipPath(clip);
    if (image && !image->isNull()) {
        drawImageCover(painter, *image, rect);
    } else {
        painter.fillRect(rect, fillColor);
        // Without a usable image the name is laid out 84 % of the width wide and placed 8 % in,
        // leaving equal side room, centred vertically, up to four lines.
        const Paragraph paragraph = layoutParagraph(name, 0.84 * w, styleOf(sans, 0.11 * w, nameColor, Qt::AlignHCenter, 4));
        paragraph.paint(painter, QPointF(rect.left() + 0.08 * w, rect.center().y() - paragraph.height() / 2));
    }
    painter.restore();
}

void paintCardStats(QPainter& painter, const QList<CardStat>& stats, qreal bottom, qreal left, qreal width,
                    const CardInputs& colors)
{
    if (stats.isEmpty())
        return;
    // The gap between columns is 5.5 % of the width; for 1286.4 px that is about 70.8 px, leaving
    // three columns of about 381.6 px.
    const qreal g = 0.055 * width;
    // Always three columns, so two stats keep the widths they have beside a third.
    const qreal c = (width - 2 * g) / 3;
    const qreal labelGap = 0.008 * cardH;
    std::vector<Paragraph> values;
    std::vector<Paragraph> labels;
    qreal t = 0;
    for (qsizetype j = 0; j < stats.size(); ++j) {
        values.push_back(layoutParagraph(stats[j].value, c,
                                         styleOf(mono, 0.058 * cardH, j == 0 ? colors.accent : colors.text,
                                                 Qt::AlignLeft, 1, 0, 300)));
        labels.push_back(layoutParagraph(stats[j].label, c,
                                         styleOf(mono, 0.019 * cardH, colors.mutedText, Qt::AlignLeft, 1, 0.003 * cardH)));
        // t is the tallest value-plus-label block; every column shares one top, so that block ends
        // exactly at bottom.
        t = std::max(t, values.back().height() + labelGap + labels.back().height());
    }
    const qreal top = bottom - t;
    for (qsizetype j = 0; j < stats.size(); ++j) {
        const qreal x = left + j * (c + g);
        values[j].paint(painter, QPointF(x, top));
        labels[j].paint(painter, QPointF(x, top + values[j].height() + labelGap));
        if (j + 1 < stats.size()) {
            // Dividers sit only between columns, centred in the gap, 82 % of the block height.
            const qreal dividerWidth = 0.0015 * cardH;
            painter.fillRect(QRectF(x + c + g / 2 - dividerWidth / 2, top + 0.004 * cardH, dividerWidth, 0.82 * t),
                             withAlpha(colors.mutedText, 0.35));
        }
    }
}

void paintRarestRow(QPainter& painter, const QList<RarestAchievement>& rarest, qreal left, qreal width, qreal top,
                    const CardInputs& colors)
{
    if (rarest.isEmpty())
        return;
    // Five equal columns whatever the count, so one or two entries stay at the left.
    const qreal cw = width / 5;
    // On the full inner width of 1728 px a column is 345.6 px; 0.62 × 345.6 ≈ 214 exceeds 0.175 ×
    // 1080 = 189, so icons are 189 px.
    const qreal s = std::min(0.175 * cardH, 0.62 * cw);
    const qreal pf = 0.03 * cardH;
    const ParagraphStyle percentStyle = styleOf(mono, pf, colors.accent, Qt::AlignHCenter, 1);
    // Height of one percent line, measured on a sample so the name's offset does not depend on an
    // entry's text.
    const qreal u = layoutParagraph(QStringLiteral("0%"), cw, percentStyle).height();
    const qreal g2 = 0.018 * cardH;
    for (qsizetype i = 0; i < std::min<qsizetype>(rarest.size(), 5); ++i) {
        const RarestAchievement& entry = rarest[i];
        const qreal x = left + i * cw;
        const QRectF icon(x + (cw - s) / 2, top, s, s);
        const qreal radius = 0.08 * s;
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(icon, radius, radius);
        painter.setClipPath(clip);
        const bool hasIcon = entry.icon && !entry.icon->isNull();
        if (hasIcon)
            drawImageCover(painter, *entry.icon, icon);
        else
            painter.fillRect(icon, colors.placeholder);
        // Restored before the outline is stroked, so the stroke is not cut by the icon's clip.
        painter.restore();
        if (!hasIcon) {
            const qreal stroke = std::max(0.012 * s, 1.0);
            painter.save();
            painter.setPen(QPen(withAlpha(colors.mutedText, 0.35), stroke));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(icon, radius, radius);
            painter.restore();
        }
        if (entry.percent)
            layoutParagraph(rarestPercentText(entry.percent), cw, percentStyle).paint(painter, QPointF(x, icon.bottom() + g2));
        // The name sits below the percent line's height whether or not a percent shows.
        layoutParagraph(entry.name, 0.92 * cw, styleOf(sans, g2, withAlpha(colors.text, 0.9), Qt::AlignHCenter, 2))
            .paint(painter, QPointF(x + 0.04 * cw, icon.bottom() + g2 + u + 0.005 * cardH));
    }
}

void paintPerfectGameCardOn(QPainter& painter, const CardInputs& inputs)
{
    const QRectF canvas(0, 0, cardW, cardH);
    painter.fillRect(canvas, inputs.background);
    // A present hero sits under a 42 % background wash and a vertical veil that thickens from 5 %
    // at the top to 88 % at the bottom.
    if (inputs.hero && !inputs.hero->isNull()) {
        drawImageCover(painter, *inputs.hero, canvas, 0.0035 * cardW);
        painter.fillRect(canvas, withAlpha(inputs.background, 0.42));
        QLinearGradient veil(QPointF(cardW / 2, 0), QPointF(cardW / 2, cardH));
        veil.setColorAt(0, withAlpha(inputs.background, 0.05));
        veil.setColorAt(0.5, withAlpha(inputs.background, 0.45));
        veil.setColorAt(1, withAlpha(inputs.background, 0.88));
        painter.fillRect(canvas, veil);
    }

    const qreal m = 0.05 * cardW;
    const qreal bh = 0.52 * cardH;
    // With m = 96 and bh = 561.6 the cover box is 374.4 × 561.6, a 2:3 shape; the right column
    // starts at x0 = 537.6 and is 1286.4 px wide.
    const QRectF box(m, m, bh * 2 / 3, bh);
    paintCoverBox(painter, box, inputs.cover, inputs.name, inputs.mutedText, inputs.placeholder);

    const qreal x0 = box.right() + 0.035 * cardW;
    const qreal cw = cardW - m - x0;

    const Paragraph badge = layoutParagraph(
        showcaseText::perfectGameBadge, cw, styleOf(mono, 0.026 * cardH, inputs.accent, Qt::AlignLeft, 1, 0.006 * cardH));
    const qreal px = 0.018 * cardH;
    const qreal py = 0.011 * cardH;
    const qreal by = m + 0.01 * cardH;
    // The badge frame fits the badge's longest line plus padding, not the column width.
    const QRectF badgeRect(x0, by, badge.longestLine() + 2 * px, badge.height() + 2 * py);
    painter.save();
    painter.setPen(QPen(withAlpha(inputs.accent, 0.40), 0.0015 * cardH));
    painter.setBrush(withAlpha(inputs.accent, 0.15));
    painter.drawRect(badgeRect);
    painter.restore();
    badge.paint(painter, QPointF(x0 + px, by + py));

    const Paragraph word = layoutParagraph(
        showcaseText::productWord, cw,
        styleOf(mono, 0.024 * cardH, withAlpha(inputs.mutedText, 0.85), Qt::AlignRight, 1, 0.004 * cardH));
    // Laid out right-aligned across the same column width, so the word lands at the column's right
    // edge, level with the badge text.
    word.paint(painter, QPointF(x0, by + py));

    // The name starts below the taller of the badge frame and the padded word.
    const qreal q = std::max(badgeRect.height(), word.height() + 2 * py);
    ParagraphStyle nameStyle = styleOf(sans, 0.082 * cardH, inputs.text, Qt::AlignLeft, 2, 0, 300);
    // A zero offset centres the shadow under the name.
    nameStyle.shadow = ParagraphShadow{inputs.glow, QPointF(0, 0), 0.012 * cardH};
    layoutParagraph(inputs.name, cw, nameStyle).paint(painter, QPointF(x0, by + q + 0.025 * cardH));

    paintCardStats(painter, inputs.stats, box.bottom(), x0, cw, inputs);

    const Paragraph heading = layoutParagraph(
        showcaseText::rarestHeading, cardW - 2 * m,
        styleOf(mono, 0.024 * cardH, inputs.mutedText, Qt::AlignLeft, 1, 0.005 * cardH));
    const qreal headingTop = box.bottom() + 0.04 * cardH;
    heading.paint(painter, QPointF(m, headingTop));
    paintRarestRow(painter, inputs.rarest, m, cardW - 2 * m, headingTop + heading.height() + 0.022 * cardH, inputs);
}

QCoro::Task<QByteArray> paintPerfectGameCard(CardInputs inputs, PictureEncoder encoder)
{
    // The inputs move into one shared copy that the callback holds by pointer, so they live as
    // long as any copy of that callback.
    auto shared = std::make_shared<CardInputs>(std::move(inputs));
    return encodePicturePng([shared](QPainter& painter) { paintPerfectGameCardOn(painter, *shared); },
                            perfectGameCardSize, std::move(encoder));
}

} // namespace kestrovin
