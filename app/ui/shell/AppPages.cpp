#include "app/ui/shell/AppPages.h"

namespace kestrovin {

QWidget* createAppPage(AppRoute route)
{
    auto* page = new QWidget();
    page->setObjectName(pathOf(route));
    return page;
}

} // namespace kestrovin
