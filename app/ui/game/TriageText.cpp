/*
 * Holds the triage view's user-facing strings: two fixed notices, plus builders for bucket labels,
 * chip captions and count lines.
 */
#include "app/ui/game/TriageText.h"

namespace kestrovin {

const QString missableWarningText =
    QStringLiteral("Lost for this run once you pass the point of no return \u2014 grab them before you move on.");
const QString allFilteredText = QStringLiteral("Everything is filtered out \u2014 tap a chip above to show it.");

QString triageBucketLabel(TriageBucket bucket)
{
    switch (bucket) {
    case TriageBucket::missable:
        return QStringLiteral("Missable");
    case TriageBucket::ngPlus:
        return QStringLiteral("NG+ / replay");
    case TriageBucket::other:
        return QStringLiteral("Other");
    case TriageBucket::guaranteed:
        return QStringLiteral("Guaranteed");
    }
    // Gives an empty label for a value outside the listed cases.
    return {};
}

QString triageChipText(TriageBucket bucket, int count)
{
    // The missable bucket with 3 rows gives "MISSABLE · 3".
    return triageBucketLabel(bucket).toUpper() + QStringLiteral(" \u00B7 ") + QString::number(count);
}

QString missableCountText(int missable)
{
    return QStringLiteral("%1 missable this playthrough").arg(missable);
}

QString missableUnverifiedText(int unverified)
{
    // One row reads "1 is unverified", and any other count reads e.g. "3 unverified".
    const QString lead = unverified == 1 ? QStringLiteral("1 is unverified") : QStringLiteral("%1 unverified").arg(unverified);
    return lead + QStringLiteral(" \u2014 double-check the guide before you rely on it.");
}

QString remainingLabelText(int remaining)
{
    return QStringLiteral("WHAT'S LEFT \u00B7 %1 REMAINING").arg(remaining);
}

} // namespace kestrovin
