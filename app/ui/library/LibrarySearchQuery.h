#pragma once

#include "engine/state/Notifier.h"
#include "engine/state/NotifierProvider.h"

#include <QString>

namespace kestrovin {

// The text of the top bar's search box, raw as typed; the library page trims it. It is
// kept for the whole run and never saved, so a query typed on another page still
// applies when the library shows again.
class LibrarySearchQuery : public Notifier<QString> {
public:
    QString build(Ref ref) override;

    void setQuery(const QString& text);
    // Empties the query and answers the empty text.
    QString clearLibrarySearch();
};

extern const NotifierProvider<LibrarySearchQuery> librarySearchQueryProvider;

} // namespace kestrovin
