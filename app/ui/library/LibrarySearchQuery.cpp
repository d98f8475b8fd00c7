#include "app/ui/library/LibrarySearchQuery.h"

namespace kestrovin {

const NotifierProvider<LibrarySearchQuery> librarySearchQueryProvider;

QString LibrarySearchQuery::build(Ref)
{
    return QString();
}

QString LibrarySearchQuery::clearLibrarySearch()
{
    setState(QString());
    return QString();
}

} // namespace kestrovin
