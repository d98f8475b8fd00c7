/*
 * Draws one icon in a fixed square, in the colour its palette slot has in the current theme. Mouse
 * events pass through it to the widget below, for example a clickable surface around it.
 */
#include "app/ui/kit/IconView.h"

#include "app/ui/kit/AppTheme.h"

#include <QPainter>

namespace kestrovin {

IconView::IconView(IconRole role, PaletteSlot colorSlot, int side, QWidget* parent)
    : QWidget(parent)
    , m_role(role)
    , m_colorSlot(colorSlot)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    followTheme(this);
}

void IconView::setIconRole(IconRole role)
{
    m_role = role;
    update();
}

void IconView::setColorSlot(PaletteSlot slot)
{
    m_colorSlot = slot;
    update();
}

void IconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The colour is looked up at each paint, so a change of theme shows on the next repaint.
    paintIcon(painter, m_role, QRectF(rect()), paletteOf(this).*m_colorSlot);
}

} // namespace kestrovin
