#pragma once

#include "app/ui/kit/AppRoute.h"
#include "app/ui/kit/TexturedPanel.h"

#include <QList>
#include <QPointer>

namespace kestrovin {

class Container;
class HolderWatcher;
class Router;
class SidebarBrand;
class SidebarNavItem;
class SidebarPrivateBanner;
class VersionLabel;

// The fixed-width column on the left: the brand, the page entries (Platinum Showcase
// only while there is a platinum to show), and at the foot the private-account banner
// and the version. It follows the router's location.
class AppSidebar : public TexturedPanel {
    Q_OBJECT

public:
    // The container and the router must outlive the sidebar.
    AppSidebar(Container& container, Router& router, QWidget* parent = nullptr);

    static constexpr int fixedWidth = 232;

    // The entries shown, top to bottom.
    QList<SidebarNavItem*> visibleEntries() const;
    SidebarNavItem* entry(AppRoute route) const;
    SidebarPrivateBanner* privateBanner() const { return m_banner; }
    VersionLabel* versionLabel() const { return m_version; }
    SidebarBrand* brand() const { return m_brand; }

private:
    void refresh();
    void followLocation();

    QPointer<Router> m_router;
    HolderWatcher* m_watcher;
    SidebarBrand* m_brand;
    QList<SidebarNavItem*> m_entries;
    SidebarPrivateBanner* m_banner;
    VersionLabel* m_version;
};

} // namespace kestrovin
