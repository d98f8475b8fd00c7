#pragma once

#include "app/core/model/LibraryFilter.h"
#include "app/core/model/OwnedGame.h"
#include "engine/state/AsyncValue.h"

#include <QList>
#include <QString>

namespace kestrovin {

// What the library page shows, first match wins.
enum class LibraryPageState {
    linkAccount, // no Steam account known: the notice, even over a cached list
    loading,     // no list yet, or one reloading after an input changed
    failed,      // the list failed, also after an earlier list, until a value comes
    list,        // header and body; a list being refreshed stays shown
};

LibraryPageState libraryPageState(const QString& steamId, const AsyncValue<QList<OwnedGame>>& games);

// What the body under the header shows.
struct LibraryBodyContent {
    enum class Kind { message, grid };
    Kind kind = Kind::grid;
    QString message;
    qreal inset = 0;

    friend bool operator==(const LibraryBodyContent&, const LibraryBodyContent&) = default;
};

// From the whole list, the searched list, the filtered list, the trimmed query and the
// filter.
LibraryBodyContent libraryBodyContent(const QList<OwnedGame>& all, const QList<OwnedGame>& searched,
                                      const QList<OwnedGame>& filtered, const QString& trimmedQuery,
                                      LibraryFilter filter);

} // namespace kestrovin
