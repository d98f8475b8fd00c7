/*
 * Paints a "Games" heading over the game count in upper case, and places the filter chip row at
 * the right, centred on those two lines of text. The chips show only while the count is positive.
 * Both setCount and resizeEvent place them again. The header's fixed height is built from the type
 * scale's line heights plus the insets.
 */
#include "app/ui/library/LibraryHeader.h"

#include "app/ui/library/GameCountText.h"
#include "app/ui/library/LibraryFilterChips.h"
#include "app/ui/kit/AppPalette.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/TypeScale.h"

#include <QPainter>

#include <cmath>

namespace kestrovin {

namespace {

constexpr int insetLeft = 32;
constexpr int insetTop = 24;
constexpr int insetRight = 32;
constexpr int insetBottom = 20;
constexpr qreal countGap = 8;

qreal headingHeight()
{
    return typeLineHeight(TypeRole::pageHeading);
}

qreal countHeight()
{
    return typeLineHeight(TypeRole::label);
}

} // namespace

LibraryHeader::LibraryHeader(Container& container, QWidget* parent)
    : QWidget(parent)
{
    followTheme(this);
    m_chips = new LibraryFilterChips(container, this);
    m_chips->hide();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void LibraryHeader::setCount(qint64 count)
{
    // Visibility is compared as well, so a call with an unchanged count still shows or hides the
    // chips when they are out of step.
    if (count == m_count && m_chips->isVisible() == (count > 0))
        return;
    m_count = count;
    m_chips->setVisible(count > 0);
    placeChips();
    update();
}

void LibraryHeader::setFilter(LibraryFilter filter)
{
    m_chips->setFilter(filter);
}

QString LibraryHeader::countText() const
{
    return gameCountText(m_count).toUpper();
}

QSize LibraryHeader::sizeHint() const
{
    // The height is 24 + heading line + 8 + label line + 20, rounded up so that fractional line
    // heights are not cut. The 400 is only a preferred width.
    return QSize(400, int(std::ceil(insetTop + headingHeight() + countGap + countHeight() + insetBottom)));
}

QSize LibraryHeader::minimumSizeHint() const
{
    // A minimum width of 0 lets the header narrow freely while its height stays fixed.
    return QSize(0, sizeHint().height());
}

void LibraryHeader::resizeEvent(QResizeEvent*)
{
    placeChips();
}

void LibraryHeader::placeChips()
{
    const QSize chips = m_chips->sizeHint();
    const int textTop = insetTop;
    const int textHeight = int(headingHeight() + countGap + countHeight());
    // The chips sit insetRight from the right edge. For example, a 60-high text block and 28-high
    // chips put the chips' top at 24 + 16 = 40, using integer division.
    m_chips->setGeometry(width() - insetRight - chips.width(), textTop + (textHeight - chips.height()) / 2, chips.width(),
                         chips.height());
}

void LibraryHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const AppPalette& palette = paletteOf(this);
    const qreal width = this->width() - insetLeft - insetRight;
    // The heading is drawn in a fixed size-34, weight-300 sans font, while its box takes the
    // page-heading line height.
    painter.setFont(sizedFont(sansFamily, 34, 300));
    painter.setPen(palette.textPrimary);
    painter.drawText(QRectF(insetLeft, insetTop, width, headingHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Games"));
    painter.setFont(typeFont(TypeRole::label));
    painter.setPen(palette.textMuted);
    painter.drawText(QRectF(insetLeft, insetTop + headingHeight() + countGap, width, countHeight()),
                     Qt::AlignLeft | Qt::AlignVCenter, countText());
}

} // namespace kestrovin
