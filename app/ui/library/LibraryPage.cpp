/*
 * Shows one of four stacked views (the account-link notice, a spinner, an error message, or the
 * header over the games), chosen from the watched Steam id and library games. The HolderWatcher
 * calls refresh whenever something refresh watched changes. Refresh then reads the search query
 * and filter, narrows the games and hands the results to the header and body. Game completion
 * comes from a LibraryCompletionWatch, whose changes schedule another refresh.
 */
#include "app/ui/library/LibraryPage.h"

#include "app/steam/local/SteamInstallationHolders.h"
#include "app/sync/library/LibraryHolders.h"
#include "app/ui/game/LoadErrorMessage.h"
#include "app/ui/library/LibraryBody.h"
#include "app/ui/library/LibraryCompletionWatch.h"
#include "app/ui/library/LibraryFilterHolder.h"
#include "app/ui/library/LibraryHeader.h"
#include "app/ui/library/LibraryMessage.h"
#include "app/ui/library/LibrarySearch.h"
#include "app/ui/library/LibrarySearchQuery.h"
#include "app/ui/library/LinkSteamAccountNotice.h"
#include "app/ui/kit/Spinner.h"
#include "engine/state/HolderWatcher.h"

#include <QGridLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kestrovin {

LibraryPage::LibraryPage(Container& container, QWidget* parent)
    : QWidget(parent)
{
    m_stack = new QStackedLayout(this);

    m_notice = new LinkSteamAccountNotice(this);
    m_stack->addWidget(m_notice);

    m_loading = new QWidget(this);
    auto* centred = new QGridLayout(m_loading);
    centred->addWidget(new Spinner(m_loading), 0, 0, Qt::AlignCenter);
    m_stack->addWidget(m_loading);

    m_failure = new LibraryMessage(this);
    m_stack->addWidget(m_failure);

    m_list = new QWidget(this);
    auto* column = new QVBoxLayout(m_list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new LibraryHeader(container, m_list);
    m_body = new LibraryBody(container, m_list);
    column->addWidget(m_header);
    column->addWidget(m_body, 1);
    m_stack->addWidget(m_list);

    // The watcher is made before the completion watch, whose callback calls into it; refreshNow
    // then fills the page once during construction.
    m_watcher = new HolderWatcher(container, [this] { refresh(); }, this);
    m_completion = std::make_unique<LibraryCompletionWatch>(container, [this] { m_watcher->scheduleRefresh(); });
    m_watcher->refreshNow();
}

LibraryPage::~LibraryPage()
{
    // Its listeners go before the watcher they call into.
    m_completion.reset();
}

QWidget* LibraryPage::current() const
{
    return m_stack->currentWidget();
}

void LibraryPage::refresh()
{
    const QString steamId = m_watcher->watch(steamIdProvider);
    // Without a Steam id the library games are not watched, and the page counts as loading.
    const AsyncValue<QList<OwnedGame>> games =
        steamId.isEmpty() ? AsyncValue<QList<OwnedGame>>::loading() : m_watcher->watch(libraryGamesProvider);
    m_state = libraryPageState(steamId, games);
    // Leaving the list view drops every completion listener.
    if (m_state != LibraryPageState::list)
        m_completion->watchOnly({});
    switch (m_state) {
    case LibraryPageState::linkAccount:
        // The body is given empty lists and the "All" filter while the notice shows.
        m_body->show({}, {}, {}, {}, LibraryFilter::all);
        m_stack->setCurrentWidget(m_notice);
        return;
    case LibraryPageState::loading:
        m_stack->setCurrentWidget(m_loading);
        return;
    case LibraryPageState::failed:
        // The message sits 32 in from every edge of the page.
        m_failure->setMessage(loadErrorMessage(games.error()), 32);
        m_stack->setCurrentWidget(m_failure);
        return;
    case LibraryPageState::list:
        break;
    }
    const QList<OwnedGame>& all = games.value();
    const QString query = m_watcher->watch(librarySearchQueryProvider).trimmed();
    const LibraryFilter filter = m_watcher->watch(libraryFilterProvider);
    const QList<OwnedGame> searched = searchLibrary(all, query);
    // Progress is watched only under a filter, and only for the games the search kept;
    // the games watched on the last keystroke keep their listeners.
    m_completion->watchOnly(filter == LibraryFilter::all ? QList<OwnedGame>() : searched);
    const QList<OwnedGame> filtered =
        filterLibrary(searched, filter, [this](int appId) { return m_completion->isComplete(appId); });
    // The header counts the whole library, not the searched or filtered games.
    m_header->setCount(all.size());
    m_header->setFilter(filter);
    m_body->show(all, searched, filtered, query, filter);
    m_stack->setCurrentWidget(m_list);
}

} // namespace kestrovin
