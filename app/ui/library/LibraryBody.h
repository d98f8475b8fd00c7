#pragma once

#include "app/core/model/LibraryFilter.h"
#include "app/core/model/OwnedGame.h"
#include "app/ui/library/LibraryPageState.h"

#include <QWidget>

class QStackedLayout;

namespace kestrovin {

class Container;
class LibraryGrid;
class LibraryMessage;

// What lies under the header: the grid of the filtered games, or the message that
// says why there is none.
class LibraryBody : public QWidget {
    Q_OBJECT
public:
    explicit LibraryBody(Container& container, QWidget* parent = nullptr);

    // The whole list, the searched list, the filtered list, the trimmed query and the filter.
    void show(const QList<OwnedGame>& all, const QList<OwnedGame>& searched, const QList<OwnedGame>& filtered,
              const QString& trimmedQuery, LibraryFilter filter);

    const LibraryBodyContent& content() const { return m_content; }
    LibraryGrid* grid() const { return m_grid; }
    LibraryMessage* message() const { return m_message; }

private:
    QStackedLayout* m_stack = nullptr;
    LibraryGrid* m_grid = nullptr;
    LibraryMessage* m_message = nullptr;
    LibraryBodyContent m_content;
};

} // namespace kestrovin
