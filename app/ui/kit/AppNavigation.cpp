/*
 * Builds the app's router from the route table and resolves which router a context uses. The
 * lookup tries the context's own router first, then the fallback set by the shell, then a lazily
 * made router that has no pages. navigateTo always unwinds to the library root before pushing, so
 * the stack is never deeper than library plus one page.
 */
#include "app/ui/kit/AppNavigation.h"

#include "engine/router/Router.h"

#include <QCoreApplication>

namespace kestrovin {

namespace {

Router* g_fallbackRouter = nullptr;
Router* g_pagelessRouter = nullptr;

void disposePagelessRouter()
{
    delete g_pagelessRouter;
    g_pagelessRouter = nullptr;
}

} // namespace

Router* createAppRouter(AppPageFactory pages)
{
    QList<Router::Route> routes;
    for (const AppRoute route : allAppRoutes()) {
        Router::PageFactory build;
        // With no factory, each route gets an empty PageFactory.
        if (pages)
            build = [pages, route] { return pages(route); };
        routes.append(Router::Route{pathOf(route), std::move(build)});
    }
    return new Router(std::move(routes), pathOf(AppRoute::library));
}

void setFallbackRouter(Router* router)
{
    g_fallbackRouter = router;
}

Router& routerOf(const QObject* context)
{
    if (Router* router = Router::of(context))
        return *router;
    if (g_fallbackRouter)
        return *g_fallbackRouter;
    if (!g_pagelessRouter) {
        g_pagelessRouter = createAppRouter(nullptr);
        // The pageless router is freed at application shutdown only when an application object
        // exists; otherwise it lives for the rest of the process.
        if (QCoreApplication::instance())
            qAddPostRoutine(disposePagelessRouter);
    }
    return *g_pagelessRouter;
}

void navigateTo(Router& router, AppRoute route)
{
    const QString path = pathOf(route);
    // Navigating to the route already shown leaves the stack as it is.
    if (router.location() == path)
        return;
    // Pops first, so a move from settings to showcase replaces the page instead of stacking on top
    // of it.
    popToLibraryRoot(router);
    if (route != AppRoute::library)
        router.push(path);
}

void navigateTo(const QObject* context, AppRoute route)
{
    navigateTo(routerOf(context), route);
}

void popToLibraryRoot(Router& router)
{
    while (router.canPop())
        router.pop();
}

void popToLibraryRoot(const QObject* context)
{
    popToLibraryRoot(routerOf(context));
}

} // namespace kestrovin
