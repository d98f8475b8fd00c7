/*
 * A 24-pixel button without focus that paints the clear icon inset by 5 pixels, muted at rest and
 * in the primary text colour while under the mouse.
 */
#include "app/ui/shell/SearchClearButton.h"

#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/Icons.h"

#include <QPainter>

namespace kestrovin {

SearchClearButton::SearchClearButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Hover attribute makes Qt repaint on enter and leave, so the colour switch in paintEvent
    // shows without extra event handlers.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Clear search"));
    // Fixed at its hint, 24 by 24.
    setFixedSize(sizeHint());
    followTheme(this);
}

void SearchClearButton::paintEvent(QPaintEvent*)
{
    const AppPalette& palette = paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = underMouse() ? palette.textPrimary : palette.textMuted;
    paintIcon(painter, IconRole::clear, QRectF(rect()).adjusted(5, 5, -5, -5), color);
}

} // namespace kestrovin
