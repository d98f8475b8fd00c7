/*
 * Picks what shows under the header and switches a stacked layout between two widgets that live as
 * long as the body. libraryBodyContent decides, from the lists, the query and the filter, whether
 * the filtered games go into the grid or a message explains why there are none.
 */
#include "app/ui/library/LibraryBody.h"

#include "app/ui/library/LibraryGrid.h"
#include "app/ui/library/LibraryMessage.h"

#include <QStackedLayout>

namespace kestrovin {

LibraryBody::LibraryBody(Container& container, QWidget* parent)
    : QWidget(parent)
{
    m_stack = new QStackedLayout(this);
    m_grid = new LibraryGrid(container, this);
    m_message = new LibraryMessage(this);
    m_stack->addWidget(m_grid);
    m_stack->addWidget(m_message);
}

void LibraryBody::show(const QList<OwnedGame>& all, const QList<OwnedGame>& searched,
                       const QList<OwnedGame>& filtered, const QString& trimmedQuery, LibraryFilter filter)
{
    // The decision is kept so content() reports what is on screen now.
    m_content = libraryBodyContent(all, searched, filtered, trimmedQuery, filter);
    if (m_content.kind == LibraryBodyContent::Kind::grid) {
        m_grid->setGames(filtered);
        m_stack->setCurrentWidget(m_grid);
    } else {
        // The grid lets its cards go while it is not shown.
        m_grid->setGames({});
        m_message->setMessage(m_content.message, m_content.inset);
        m_stack->setCurrentWidget(m_message);
    }
}

} // namespace kestrovin
