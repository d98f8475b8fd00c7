#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kestrovin {

// The places the shell can show, one page each.
enum class AppRoute {
    home,
    library,
    settings,
    showcase,
    privateAccount,
};

// Every route in the order of the router's table.
const QList<AppRoute>& allAppRoutes();

// The location of the route: "/", "/library", "/settings", "/showcase", "/private-account".
QString pathOf(AppRoute route);
// The page title shown by the top bar.
QString titleOf(AppRoute route);

// The route whose path is exactly `location`; none for anything else.
std::optional<AppRoute> routeAt(const QString& location);
// The title of the route at exactly `location`; none for any other location.
std::optional<QString> routeTitle(const QString& location);

} // namespace kestrovin
