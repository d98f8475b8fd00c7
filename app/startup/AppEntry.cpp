#include "app/startup/AppMain.h"
#include "app/startup/UiBinding.h"
#include "engine/view/AppEntry.h"
#include "engine/view/EngineView.h"

// The app library's one entry: the engine view calls it once its plug-ins are registered.
// Start-up then runs on the event loop; the placeholder shows until the root app is handed over.
extern "C" Q_DECL_EXPORT int kestrovin_app_main(kestrovin::EngineView* view)
{
    kestrovin::UiBinding::attach(view);
    view->setRootWidget(kestrovin::createPlaceholderView());
    kestrovin::launchAppMain();
    // After the placeholder has its font: the worker would otherwise hold the font
    // database while the placeholder waits for it.
    kestrovin::startPreparingFonts();
    return 0;
}
