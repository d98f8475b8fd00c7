#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <optional>

namespace kestrovin {

// One of the rarest achievements the card shows.
struct RarestAchievement {
    std::optional<QImage> icon;
    QString name;
    std::optional<double> percent; // global unlock rate in percent
};

// What the card of one perfect game shows. The holder that loads it owns its images.
struct PerfectGameCardData {
    std::optional<QImage> cover; // the 2:3 capsule
    QString name;
    std::optional<QImage> hero; // the backdrop
    std::optional<qint64> playtimeMinutes;
    QList<RarestAchievement> rarest; // at most five, rarest first
    int total = 0;
    int unlocked = 0;
};

// One statistic of the card.
struct CardStat {
    QString label;
    QString value;
    friend bool operator==(const CardStat&, const CardStat&) = default;
};

} // namespace kestrovin
