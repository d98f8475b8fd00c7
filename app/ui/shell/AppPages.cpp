#include "app/ui/shell/AppPages.h"

#include "app/ui/shell/TexturedPanel.h"

namespace kestrovin {

QWidget* createAppPage(AppRoute route)
{
    auto* page = new TexturedPanel(&AppPalette::background);
    page->setObjectName(pathOf(route));
    return page;
}

} // namespace kestrovin
