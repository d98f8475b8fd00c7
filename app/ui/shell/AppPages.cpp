/*
 * Builds the page widget for a route. Each page gets the root container and is named after its
 * route's path.
 */
#include "app/ui/shell/AppPages.h"

#include "app/core/RootContainer.h"
#include "app/ui/game/PlayingNowPage.h"
#include "app/ui/library/LibraryPage.h"
#include "app/ui/settings/PrivateAccountPage.h"
#include "app/ui/settings/SettingsPage.h"
#include "app/ui/showcase/ShowcasePage.h"

namespace kestrovin {

QWidget* createAppPage(AppRoute route)
{
    Container& container = rootContainer();
    QWidget* page = nullptr;
    // Each of the five cases builds its own page type on the root container.
    switch (route) {
    case AppRoute::home:
        page = new PlayingNowPage(container);
        break;
    case AppRoute::library:
        page = new LibraryPage(container);
        break;
    case AppRoute::settings:
        page = new SettingsPage(container);
        break;
    case AppRoute::privateAccount:
        page = new PrivateAccountPage(container);
        break;
    case AppRoute::showcase:
        page = new ShowcasePage(container);
        break;
    }
    // The object name is the route path, so a page can be matched to the path that built it.
    page->setObjectName(pathOf(route));
    return page;
}

} // namespace kestrovin
