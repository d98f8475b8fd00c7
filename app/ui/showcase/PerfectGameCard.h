#pragma once

#include "app/sync/loader/AchievementRow.h"
#include "app/ui/showcase/PerfectGameCardData.h"
#include "app/ui/showcase/PicturePng.h"

#include <QColor>
#include <QList>
#include <QRectF>

namespace kestrovin {

// The card's statistics: achievements, completion and, when known, playtime.
QList<CardStat> buildCardStats(const PerfectGameCardData& data);
// The whole percent of unlocked achievements, cut off; 0 without achievements.
int completePercent(int unlocked, int total);
// "12%" from 10 up (halves away from zero), "3.1%" below; nothing without a rate.
QString rarestPercentText(std::optional<double> percent);
// The rows rarest first (a missing rate counts as 999), at most five.
QList<AchievementRow> selectRarestRows(const QList<AchievementRow>& rows);

// What the card paints, copied so that a worker can paint it.
struct CardInputs {
    QColor accent;
    QColor background;
    std::optional<QImage> cover;
    QString name;
    std::optional<QImage> hero;
    QColor mutedText;
    QList<RarestAchievement> rarest;
    QColor glow;
    QList<CardStat> stats;
    QColor placeholder;
    QColor text;
};

// The card's canvas: 1920 × 1080.
inline constexpr QSize perfectGameCardSize{1920, 1080};

void paintCoverBox(QPainter& painter, const QRectF& rect, const std::optional<QImage>& image, const QString& name,
                   const QColor& nameColor, const QColor& fillColor);
void paintCardStats(QPainter& painter, const QList<CardStat>& stats, qreal bottom, qreal left, qreal width,
                    const CardInputs& colors);
void paintRarestRow(QPainter& painter, const QList<RarestAchievement>& rarest, qreal left, qreal width, qreal top,
                    const CardInputs& colors);
// Paints the whole card on a canvas of perfectGameCardSize.
void paintPerfectGameCardOn(QPainter& painter, const CardInputs& inputs);

// The card as PNG bytes, painted and encoded in a worker.
QCoro::Task<QByteArray> paintPerfectGameCard(CardInputs inputs, PictureEncoder encoder = {});

} // namespace kestrovin
