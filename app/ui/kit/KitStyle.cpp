/*
 * Wraps Fusion and draws tool-tip panels its own way; every other primitive goes to Fusion.
 */
#include "app/ui/kit/KitStyle.h"

#include "app/ui/kit/AppTheme.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <qdrawutil.h>

namespace kestrovin {

KitStyle::KitStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void KitStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    // The tip is filled with the option's tool-tip base and framed by a 1 px line in the border
    // colour of the widget's theme.
    if (element == PE_PanelTipLabel) {
        const QBrush fill = option->palette.toolTipBase();
        qDrawPlainRect(painter, option->rect, paletteOf(widget).border, 1, &fill);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

} // namespace kestrovin
