#pragma once

#include "engine/state/Notifier.h"
#include "engine/state/NotifierProvider.h"

#include <QString>

namespace kestrovin {

// The library's search text exactly as typed in the top bar; empty at start, kept for
// the whole run and never saved. The library page applies it trimmed.
class LibrarySearchQuery : public Notifier<QString> {
public:
    QString build(Ref ref) override;

    void setQuery(const QString& text) { setState(text); }
    // Empties the query and answers the empty text.
    QString clearLibrarySearch();
};

extern const NotifierProvider<LibrarySearchQuery> librarySearchQueryProvider;

} // namespace kestrovin
