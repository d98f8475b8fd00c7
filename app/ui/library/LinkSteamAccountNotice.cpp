/*
 * Paints the notice directly with no child widgets. A heading line comes first, in the row-title
 * font and primary colour. Below it is the word-wrapped explanation in the body font and muted
 * colour, both inset 32 px on each side.
 */
#include "app/ui/library/LinkSteamAccountNotice.h"

#include "app/ui/kit/AppPalette.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/TypeScale.h"

#include <QPainter>

namespace kestrovin {

LinkSteamAccountNotice::LinkSteamAccountNotice(QWidget* parent)
    : QWidget(parent)
{
    followTheme(this);
}

void LinkSteamAccountNotice::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const AppPalette& palette = paletteOf(this);
    const qreal left = 32;
    qreal top = 24;
    painter.setFont(typeFont(TypeRole::rowTitle));
    painter.setPen(palette.textPrimary);
    const qreal headingHeight = typeLineHeight(TypeRole::rowTitle);
    painter.drawText(QRectF(left, top, width() - 2 * left, headingHeight), Qt::AlignLeft | Qt::AlignVCenter, heading);
    // The explanation starts 6 px below the heading's line height and takes the rest of the
    // widget's height.
    top += headingHeight + 6;
    painter.setFont(typeFont(TypeRole::body));
    painter.setPen(palette.textMuted);
    painter.drawText(QRectF(left, top, width() - 2 * left, height() - top), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     explanation);
}

} // namespace kestrovin
