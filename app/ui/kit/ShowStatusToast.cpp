/*
 * Shows a status toast through the toast layer found from any widget in the window; with no layer
 * the message is logged at debug level and dropped.
 */
#include "app/ui/kit/StatusToast.h"

#include "app/core/AppLog.h"
#include "app/ui/kit/ToastLayer.h"

namespace kestrovin {

void showStatusToast(QWidget* anyWidgetInWindow, const QString& text, StatusTone tone)
{
    if (ToastLayer* layer = ToastLayer::of(anyWidgetInWindow)) {
        layer->show(text, tone);
        return;
    }
    logDebug(QStringLiteral("[ui] status toast without a root window dropped"));
}

} // namespace kestrovin
