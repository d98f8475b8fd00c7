/*
 * Shows the caption-styled title of a route location in the secondary text colour, or empty text
 * when routeTitle has none for it.
 */
#include "app/ui/shell/PageTitle.h"

#include "app/ui/kit/AppRoute.h"

namespace kestrovin {

PageTitle::PageTitle(QWidget* parent)
    : TextLabel(QString(), TypeRole::caption, &AppPalette::textSecondary, parent)
{
}

void PageTitle::setLocation(const QString& location)
{
    setText(routeTitle(location).value_or(QString()));
}

} // namespace kestrovin
