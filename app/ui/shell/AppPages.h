#pragma once

#include "app/ui/kit/AppRoute.h"

#include <QWidget>

namespace kestrovin {

// The page of a route, for the app's router. A page that is not built yet is an empty
// panel, so every route can be shown. Pages watch the root container.
QWidget* createAppPage(AppRoute route);

} // namespace kestrovin
