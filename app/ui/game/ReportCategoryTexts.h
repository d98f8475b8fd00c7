#pragma once

#include "app/core/model/ReportCategory.h"

#include <QList>
#include <QString>

namespace kestrovin {

// The categories in the order the report dialog offers them.
QList<ReportCategory> reportCategoriesInDialogOrder();
// How the report dialog names a category, e.g. "Wrong or unclear hint".
QString reportCategoryLabel(ReportCategory category);
// How a report names its category to the content server, e.g. "wrong_hint".
QString reportCategoryWireName(ReportCategory category);

} // namespace kestrovin
