#pragma once

#include "app/core/model/TriageBucket.h"
#include "app/ui/game/TriageGrouping.h"

#include <QString>

namespace kestrovin {

// "Missable", "NG+ / replay", "Other", "Guaranteed".
QString triageBucketLabel(TriageBucket bucket);

// "MISSABLE · 3": the label upper-cased, then the count.
QString triageChipText(TriageBucket bucket, int count);

// "1 missable this playthrough", "<n> missable this playthrough".
QString missableCountText(int missable);
// "1 is unverified — …" / "<n> unverified — …".
QString missableUnverifiedText(int unverified);
extern const QString missableWarningText;

// "WHAT'S LEFT · 1 REMAINING", "WHAT'S LEFT · <n> REMAINING".
QString remainingLabelText(int remaining);

extern const QString allFilteredText;

} // namespace kestrovin
