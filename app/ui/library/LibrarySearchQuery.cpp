/*
 * Keeps the search text as notifier state that starts empty. setQuery stores the text as given,
 * and clearLibrarySearch empties it.
 */
#include "app/ui/library/LibrarySearchQuery.h"

namespace kestrovin {

QString LibrarySearchQuery::build(Ref)
{
    return QString();
}

void LibrarySearchQuery::setQuery(const QString& text)
{
    setState(text);
}

QString LibrarySearchQuery::clearLibrarySearch()
{
    setState(QString());
    return QString();
}

const NotifierProvider<LibrarySearchQuery> librarySearchQueryProvider;

} // namespace kestrovin
