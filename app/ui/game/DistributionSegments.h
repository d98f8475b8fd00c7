#pragma once

#include "app/sync/loader/GameAchievementsView.h"
#include "app/ui/kit/AppPalette.h"

#include <QColor>
#include <QList>
#include <QString>

namespace kestrovin {

// One part of the triage distribution bar.
struct DistributionSegment {
    QColor color;
    int count = 0;
    QString label;

    friend bool operator==(const DistributionSegment&, const DistributionSegment&) = default;
};

// Unlocked rows, then the locked rows per bucket (Missable, NG+ / replay, Other,
// Guaranteed), each part without rows left out. Hidden buckets count here too.
QList<DistributionSegment> buildDistributionSegments(const AppPalette& palette, const GameAchievementsView& view);

// "Unlocked · 12   Missable · 3   Other · 25".
QString distributionTooltip(const QList<DistributionSegment>& segments);

} // namespace kestrovin
