/*
 * Puts the icon, held to the top, and the content, stretched over the rest of the width, into a
 * padded row and hands that row to TexturedPanel. Painting draws the panel's grain and then a
 * one-pixel warning border.
 */
#include "app/ui/kit/Callout.h"

#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/IconView.h"

#include <QHBoxLayout>
#include <QPainter>

namespace kestrovin {

Callout::Callout(IconRole icon, QWidget* content, QWidget* parent)
    : TexturedPanel(&AppPalette::warningBackground, parent)
    , m_content(content)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(12);
    m_icon = new IconView(icon, &AppPalette::warning, 18);
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    layout->addWidget(content, 1);
    setContent(row);
}

void Callout::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintGrain(painter);
    painter.setPen(QPen(paletteOf(this).warning, 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the one-pixel pen on whole pixels just inside the widget's edge,
    // so the line is not split across two pixels.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace kestrovin
