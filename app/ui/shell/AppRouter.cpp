/*
 * Builds the app's one router on first call, makes it the fallback router, and schedules its
 * disposal when the application exits.
 */
#include "app/ui/shell/AppRouter.h"

#include "app/ui/kit/AppNavigation.h"
#include "app/ui/shell/AppPages.h"
#include "engine/router/Router.h"

#include <QCoreApplication>

namespace kestrovin {

namespace {

Router* g_appRouter = nullptr;

void disposeAppRouter()
{
    // The fallback is cleared first, so it never points at the router being deleted.
    setFallbackRouter(nullptr);
    delete g_appRouter;
    g_appRouter = nullptr;
}

} // namespace

Router& appRouter()
{
    if (!g_appRouter) {
        g_appRouter = createAppRouter(&createAppPage);
        setFallbackRouter(g_appRouter);
        if (QCoreApplication::instance())
            qAddPostRoutine(disposeAppRouter);
    }
    return *g_appRouter;
}

} // namespace kestrovin
