/*
 * Lays out the frame around the pages: a textured background holding the sidebar, and beside it a
 * column with the top bar over a stack of pages, with the unlock-toast overlay above everything.
 * The router's locationChanged drives showCurrentPage. That method adds the router's current page
 * to the stack if it is new, and shows a placeholder widget for a route without a page. The
 * running-game rule is made last, after the first page is shown, and the destructor resets it
 * first.
 */
#include "app/ui/shell/AppShell.h"

#include "app/ui/shell/AppSidebar.h"
#include "app/ui/shell/AppTopBar.h"
#include "app/ui/shell/RunningGameRule.h"
#include "app/ui/kit/TexturedPanel.h"
#include "app/ui/shell/UnlockToastOverlay.h"
#include "engine/router/Router.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kestrovin {

AppShell::AppShell(Container& container, Router& router, QWidget* parent)
    : QWidget(parent)
    , m_router(&router)
{
    router.attachTo(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_background = new TexturedPanel(&AppPalette::background);
    outer->addWidget(m_background);

    auto* row = new QWidget(m_background);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    m_sidebar = new AppSidebar(container, router);
    rowLayout->addWidget(m_sidebar);

    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_topBar = new AppTopBar(container, router);
    column->addWidget(m_topBar);
    m_pages = new QStackedWidget();
    m_noPage = new QWidget();
    m_pages->addWidget(m_noPage);
    column->addWidget(m_pages, 1);
    rowLayout->addLayout(column, 1);
    m_background->setContent(row);

    // Over everything, placed once for every page.
    m_overlay = new UnlockToastOverlay(container, this);

    connect(&router, &Router::locationChanged, this, &AppShell::showCurrentPage);
    showCurrentPage();
    m_runningGame = std::make_unique<RunningGameRule>(container, router);
}

AppShell::~AppShell()
{
    m_runningGame.reset();
}

QWidget* AppShell::currentPage() const
{
    QWidget* shown = m_pages->currentWidget();
    // The placeholder reads as null, so callers never take it for a real page.
    return shown == m_noPage ? nullptr : shown;
}

void AppShell::showCurrentPage()
{
    if (!m_router)
        return;
    QWidget* page = m_router->currentPage();
    if (!page) {
        m_pages->setCurrentWidget(m_noPage);
        return;
    }
    // Pages below the top stay in the stack, with their state; a popped page leaves it
    // when the router deletes it.
    if (m_pages->indexOf(page) < 0)
        m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
    // Keeps the toasts above the stack after a page was added or switched.
    m_overlay->raise();
}

} // namespace kestrovin
