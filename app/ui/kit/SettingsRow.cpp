/*
 * Sets up a settings row on a clickable surface that hovers in the surface colour, and paints the
 * surface's ink with a 1 px divider along the bottom in the theme's divider colour.
 */
#include "app/ui/kit/SettingsRow.h"

#include "app/ui/kit/AppTheme.h"

#include <QLayout>
#include <QPainter>

namespace kestrovin {

SettingsRow::SettingsRow(QWidget* content, std::function<void()> onTap, QWidget* parent)
    : ClickableSurface(parent)
{
    setHoverSlot(&AppPalette::surface);
    // Room for the divider under the content.
    layout()->setContentsMargins(0, 14, 0, 15);
    setContent(content);
    setOnTap(std::move(onTap));
}

void SettingsRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintInk(painter);
    // Drawn after the ink so that the hover fill never covers the divider.
    painter.fillRect(QRect(0, height() - 1, width(), 1), paletteOf(this).divider);
}

} // namespace kestrovin
