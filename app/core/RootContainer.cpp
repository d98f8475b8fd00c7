#include "app/core/RootContainer.h"

#include "engine/state/Container.h"

#include <QCoreApplication>

namespace kestrovin {

namespace {

Container* g_root = nullptr;

void disposeRoot()
{
    delete g_root;
    g_root = nullptr;
}

} // namespace

Container& rootContainer()
{
    if (!g_root) {
        g_root = new Container();
        // Without an application object the scope simply stays until the process ends.
        if (QCoreApplication::instance())
            qAddPostRoutine(disposeRoot);
    }
    return *g_root;
}

} // namespace kestrovin
