#pragma once

#include "app/ui/kit/AppRoute.h"

#include <QWidget>

#include <functional>

namespace kestrovin {

class Router;

// Makes the page of a route; null is allowed (a router without widgets).
using AppPageFactory = std::function<QWidget*(AppRoute)>;

// A new router of the app's routes, opened on "/library", whose pages `pages` makes:
// the library page at once, every other page when it is pushed. The caller owns it.
Router* createAppRouter(AppPageFactory pages);

// The router that routerOf answers for a context outside every router's pages: the
// app's one router, which the shell sets when it makes it (null clears it).
void setFallbackRouter(Router* router);

// The router of `context` (see Router::of); the fallback router when it has none, or,
// before one is set, a router of the app's routes without pages, made at first use.
Router& routerOf(const QObject* context);

// Shows `route` above the library page, unless it is shown already. The library page
// is never pushed: its way is popToLibraryRoot.
void navigateTo(Router& router, AppRoute route);
void navigateTo(const QObject* context, AppRoute route);

// Pops every page above the library page.
void popToLibraryRoot(Router& router);
void popToLibraryRoot(const QObject* context);

} // namespace kestrovin
