/*
 * Maps each report category to its label in the dialog and to the name sent to the content server,
 * and gives the order the dialog lists them in. Both switches let `other` fall through to the
 * final return, so any value not matched by a case also gets "Other" or "other".
 */
#include "app/ui/game/ReportCategoryTexts.h"

namespace kestrovin {

QList<ReportCategory> reportCategoriesInDialogOrder()
{
    // Other comes last, after the three specific categories.
    return {ReportCategory::wrongTag, ReportCategory::wrongHint, ReportCategory::outdated, ReportCategory::other};
}

QString reportCategoryLabel(ReportCategory category)
{
    switch (category) {
    case ReportCategory::wrongTag:
        return QStringLiteral("Wrong tag (missable / NG+ / DLC…)");
    case ReportCategory::wrongHint:
        return QStringLiteral("Wrong or unclear hint");
    case ReportCategory::outdated:
        return QStringLiteral("Outdated after a patch / DLC");
    case ReportCategory::other:
        break;
    }
    return QStringLiteral("Other");
}

QString reportCategoryWireName(ReportCategory category)
{
    switch (category) {
    case ReportCategory::wrongTag:
        // The wire names are lower-case and joined with underscores, unlike the labels, which are
        // for display.
        return QStringLiteral("wrong_tag");
    case ReportCategory::wrongHint:
        return QStringLiteral("wrong_hint");
    case ReportCategory::outdated:
        return QStringLiteral("outdated");
    case ReportCategory::other:
        break;
    }
    return QStringLiteral("other");
}

} // namespace kestrovin
