/*
 * Keeps one lazily built application router, plus navigation helpers that take a router or find
 * one from a QObject. Each route from allAppRoutes is paired with a factory that builds its page
 * on demand, and the library path is the initial location. navigateTo always unwinds to the root
 * first, then pushes at most one page.
 */
#include "app/ui/shell/AppNavigation.h"

#include "app/ui/shell/AppPages.h"
#include "engine/router/Router.h"

#include <QCoreApplication>

namespace kestrovin {

namespace {

Router* g_appRouter = nullptr;

void disposeAppRouter()
{
    delete g_appRouter;
    g_appRouter = nullptr;
}

} // namespace

Router* createAppRouter(AppPageFactory pages)
{
    QList<Router::Route> routes;
    for (const AppRoute route : allAppRoutes()) {
        Router::PageFactory build;
        // With a null factory every route gets an empty PageFactory.
        if (pages)
            build = [pages, route] { return pages(route); };
        routes.append(Router::Route{pathOf(route), std::move(build)});
    }
    return new Router(std::move(routes), pathOf(AppRoute::library));
}

Router& appRouter()
{
    if (!g_appRouter) {
        g_appRouter = createAppRouter(&createAppPage);
        // qAddPostRoutine runs when the application object is destroyed, so disposal is registered
        // only if one exists. Without one the router is never deleted.
        if (QCoreApplication::instance())
            qAddPostRoutine(disposeAppRouter);
    }
    return *g_appRouter;
}

Router& routerOf(const QObject* context)
{
    // A router found from the context wins; otherwise the shared app router is used, built on
    // first use.
    if (Router* router = Router::of(context))
        return *router;
    return appRouter();
}

void navigateTo(Router& router, AppRoute route)
{
    const QString path = pathOf(route);
    // Going to the current path does nothing, so a repeated tap does not unwind the stack.
    if (router.location() == path)
        return;
    popToLibraryRoot(router);
    // The library is the root itself, so after popping nothing is pushed.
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
