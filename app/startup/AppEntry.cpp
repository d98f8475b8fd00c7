#include "app/startup/AppMain.h"
#include "app/startup/UiBinding.h"
#include "engine/view/AppEntry.h"
#include "engine/view/EngineView.h"

#include <QWidget>

// The app library's one entry: the engine view calls it once its plug-ins are registered.
// Start-up then runs on the event loop; the placeholder shows until the root app is handed over.
extern "C" Q_DECL_EXPORT int kestrovin_app_main(kestrovin::EngineView* view)
{
    kestrovin::UiBinding::attach(view);
    QWidget* placeholder = kestrovin::createPlaceholderView();
    view->setRootWidget(placeholder);
    // Before start-up runs, which may replace the placeholder.
    kestrovin::prepareFontsAfterFirstPaint(placeholder);
    kestrovin::launchAppMain();
    return 0;
}
