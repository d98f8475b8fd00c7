#include "engine/view/AppEntry.h"
#include "engine/view/EngineView.h"

#include <QLabel>

// The app library's one entry: the engine view calls it once its plug-ins are registered.
extern "C" Q_DECL_EXPORT int kestrovin_app_main(kestrovin::EngineView* view)
{
    auto* placeholder = new QLabel(QStringLiteral("Kestrovin"));
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setObjectName(QStringLiteral("appRoot"));
    view->setRootWidget(placeholder);
    return 0;
}
