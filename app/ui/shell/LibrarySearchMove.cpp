/*
 * Hands the search text to the library query; a non-empty text away from the library route also
 * pops back to the library root, and an empty one only changes the query.
 */
#include "app/ui/shell/LibrarySearchMove.h"

#include "app/ui/library/LibrarySearchQuery.h"
#include "app/ui/kit/AppNavigation.h"
#include "engine/router/Router.h"
#include "engine/state/Container.h"

namespace kestrovin {

void searchLibraryFor(Container& container, Router& router, const QString& text)
{
    container.notifier(librarySearchQueryProvider).setQuery(text);
    if (!text.isEmpty() && router.location() != pathOf(AppRoute::library))
        popToLibraryRoot(router);
}

} // namespace kestrovin
