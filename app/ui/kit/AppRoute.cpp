/*
 * Holds the fixed table of routes with each route's path and title. The lookups compare strings
 * exactly and scan allAppRoutes in order, so that list must hold every route once.
 */
#include "app/ui/kit/AppRoute.h"

namespace kestrovin {

const QList<AppRoute>& allAppRoutes()
{
    // The order here is the router's table order, and routeAt searches in this order too.
    static const QList<AppRoute> routes{AppRoute::home, AppRoute::library, AppRoute::settings, AppRoute::showcase,
                                        AppRoute::privateAccount};
    return routes;
}

QString pathOf(AppRoute route)
{
    switch (route) {
    case AppRoute::home:
        return QStringLiteral("/");
    case AppRoute::library:
        return QStringLiteral("/library");
    case AppRoute::settings:
        return QStringLiteral("/settings");
    case AppRoute::showcase:
        return QStringLiteral("/showcase");
    case AppRoute::privateAccount:
        return QStringLiteral("/private-account");
    }
    // Reached only for a value outside the enum; an empty path matches no route.
    return QString();
}

QString titleOf(AppRoute route)
{
    switch (route) {
    case AppRoute::home:
        return QStringLiteral("Playing now");
    case AppRoute::library:
        return QStringLiteral("Library");
    case AppRoute::settings:
        return QStringLiteral("Settings");
    case AppRoute::showcase:
        return QStringLiteral("Platinum Showcase");
    case AppRoute::privateAccount:
        return QStringLiteral("Account is private");
    }
    // Likewise empty for a value outside the enum.
    return QString();
}

std::optional<AppRoute> routeAt(const QString& location)
{
    // The comparison is exact and case-sensitive, so "/library/" and "/Library" find no route.
    for (const AppRoute route : allAppRoutes())
        if (pathOf(route) == location)
            return route;
    return std::nullopt;
}

std::optional<QString> routeTitle(const QString& location)
{
    if (const std::optional<AppRoute> route = routeAt(location))
        return titleOf(*route);
    return std::nullopt;
}

} // namespace kestrovin
