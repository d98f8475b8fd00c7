/*
 * Builds the distribution bar's parts from a game view. The unlocked count comes first, then the
 * locked counts per triage bucket in a fixed order, each with its palette colour and label. Parts
 * with no rows are dropped. distributionTooltip joins the shown parts into one line, each as
 * label, middle dot and count.
 */
#include "app/ui/game/DistributionSegments.h"

#include "app/ui/game/TriageGrouping.h"
#include "app/ui/game/TriageText.h"

#include <QStringList>

namespace kestrovin {

QList<DistributionSegment> buildDistributionSegments(const AppPalette& palette, const GameAchievementsView& view)
{
    const int unlocked = countUnlockedRows(view);
    // Complete needs at least one row with every row unlocked; then the unlocked part is drawn in
    // success instead of accent.
    const bool complete = !view.rows.isEmpty() && unlocked == view.rows.size();
    const std::map<TriageBucket, int> locked = countByTriageBucket(lockedRows(view));
    // A bucket absent from the map counts as 0, so its part is dropped below.
    const auto lockedIn = [&locked](TriageBucket bucket) {
        const auto found = locked.find(bucket);
        return found == locked.end() ? 0 : found->second;
    };

    const QList<DistributionSegment> all{
        {complete ? palette.success : palette.accent, unlocked, QStringLiteral("Unlocked")},
        {palette.tagMissable, lockedIn(TriageBucket::missable), triageBucketLabel(TriageBucket::missable)},
        {palette.tagNgPlus, lockedIn(TriageBucket::ngPlus), triageBucketLabel(TriageBucket::ngPlus)},
        {palette.tagOther, lockedIn(TriageBucket::other), triageBucketLabel(TriageBucket::other)},
        {palette.tagStory, lockedIn(TriageBucket::guaranteed), triageBucketLabel(TriageBucket::guaranteed)},
    };
    QList<DistributionSegment> shown;
    for (const DistributionSegment& segment : all) {
        if (segment.count > 0)
            shown.append(segment);
    }
    return shown;
}

QString distributionTooltip(const QList<DistributionSegment>& segments)
{
    QStringList parts;
    for (const DistributionSegment& segment : segments)
        parts << segment.label + QStringLiteral(" \u00B7 ") + QString::number(segment.count);
    return parts.join(QStringLiteral("   "));
}

} // namespace kestrovin
