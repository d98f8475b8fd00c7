/*
 * Builds the count phrase for the page label and the collage subtitle; pluralOf picks the form.
 */
#include "app/ui/showcase/ShowcaseText.h"

#include "app/ui/kit/AppLocalizations.h"

namespace kestrovin {

QString platinumCountText(qint64 count)
{
    return pluralOf(count, QStringLiteral("1 platinum game"), QStringLiteral("%1 platinum games").arg(count));
}

} // namespace kestrovin
