/*
 * Builds the sidebar column: the brand, one nav item per row of a fixed table, a stretch, then the
 * private banner and the version at the foot. A HolderWatcher reruns refresh whenever the platinum
 * list changes, and that hides the showcase entry unless the list has games. Router location
 * changes reach every entry through followLocation. Taps use the router through a QPointer, so
 * they do nothing once it is gone.
 */
#include "app/ui/shell/AppSidebar.h"

#include "app/sync/library/LibraryHolders.h"
#include "app/ui/kit/AppNavigation.h"
#include "app/ui/shell/SidebarBrand.h"
#include "app/ui/shell/SidebarNavItem.h"
#include "app/ui/shell/SidebarPrivateBanner.h"
#include "app/ui/shell/VersionLabel.h"
#include "engine/router/Router.h"
#include "engine/state/HolderWatcher.h"

#include <QVBoxLayout>

namespace kestrovin {

AppSidebar::AppSidebar(Container& container, Router& router, QWidget* parent)
    : TexturedPanel(&AppPalette::surfaceMuted, parent)
    , m_router(&router)
    , m_watcher(new HolderWatcher(container, [this] { refresh(); }, this))
{
    setFixedWidth(fixedWidth);
    // Owned from the start, so a holder that fails to build below leaks nothing.
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 16);
    layout->setSpacing(2);

    m_brand = new SidebarBrand();
    layout->addWidget(m_brand);
    layout->addSpacing(8);

    // The table's order is the entries' top-to-bottom order and the order of visibleEntries;
    // entry() returns the first item with a route, so a repeated route would hide the later item.
    const struct {
        IconRole icon;
        const char* label;
        AppRoute route;
    } entries[] = {
        {IconRole::playing, "Playing now", AppRoute::home},
        {IconRole::library, "Library", AppRoute::library},
        {IconRole::showcase, "Platinum Showcase", AppRoute::showcase},
        {IconRole::settings, "Settings", AppRoute::settings},
    };
    for (const auto& entry : entries) {
        auto* item = new SidebarNavItem(entry.icon, QString::fromLatin1(entry.label), entry.route);
        // Copied out so the lambda holds the route by value and not a reference into this local
        // table.
        const AppRoute route = entry.route;
        item->setOnTap([this, route] {
            if (!m_router)
                return;
            // The library entry goes through popToLibraryRoot instead of navigateTo; every other
            // entry navigates to its own route.
            if (route == AppRoute::library)
                popToLibraryRoot(*m_router);
            else
                navigateTo(*m_router, route);
        });
        layout->addWidget(item);
        m_entries.append(item);
    }
    layout->addStretch(1);

    auto* foot = new QVBoxLayout();
    layout->addLayout(foot);
    foot->setContentsMargins(12, 0, 12, 0);
    foot->setSpacing(10);
    m_banner = new SidebarPrivateBanner(container, column);
    m_banner->setOnTap([this] {
        if (m_router)
            navigateTo(*m_router, AppRoute::privateAccount);
    });
    foot->addWidget(m_banner);
    m_version = new VersionLabel(container, column);
    foot->addWidget(m_version);
    setContent(column);

    connect(&router, &Router::locationChanged, this, [this] { followLocation(); });
    followLocation();
    // Runs refresh once now, so the showcase entry's visibility is set before the first change
    // arrives.
    m_watcher->refreshNow();
}

void AppSidebar::refresh()
{
    const AsyncValue<QList<OwnedGame>> platinums = m_watcher->watch(platinumGamesProvider);
    // Loading, failed or empty: no entry. A reload keeps showing the list it had.
    const bool showcase = platinums.hasValue() && !platinums.hasError() && !platinums.value().isEmpty();
    // The table always holds a showcase entry, so this lookup is never null.
    entry(AppRoute::showcase)->setVisible(showcase);
}

void AppSidebar::followLocation()
{
    if (!m_router)
        return;
    const QString location = m_router->location();
    for (SidebarNavItem* item : std::as_const(m_entries))
        item->setLocation(location);
}

QList<SidebarNavItem*> AppSidebar::visibleEntries() const
{
    QList<SidebarNavItem*> shown;
    for (SidebarNavItem* item : m_entries)
        if (!item->isHidden())
            shown.append(item);
    return shown;
}

SidebarNavItem* AppSidebar::entry(AppRoute route) const
{
    for (SidebarNavItem* item : m_entries)
        if (item->route() == route)
            return item;
    return nullptr;
}

} // namespace kestrovin
