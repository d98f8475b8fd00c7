/*
 * Draws the placeholder box with an image glyph, either as a widget or through the static
 * paintPlaceholder for callers with their own painter. Both go through paintIconLayer, so the
 * locked look covers box and glyph together.
 */
#include "app/ui/game/AchievementIconPlaceholder.h"

#include "app/ui/game/AchievementIconBox.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/Icons.h"

#include <QPainter>

namespace kestrovin {

AchievementIconPlaceholder::AchievementIconPlaceholder(int side, bool locked, QWidget* parent)
    : QWidget(parent)
    , m_locked(locked)
{
    setFixedSize(side, side);
    // Clicks pass through to the icon beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    followTheme(this);
}

void AchievementIconPlaceholder::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    update();
}

void AchievementIconPlaceholder::paintPlaceholder(QPainter& painter, const QRectF& box, const QWidget* themed, bool locked)
{
    const AppPalette& palette = paletteOf(themed);
    paintIconLayer(painter, box, locked, [&palette](QPainter& inner, const QRectF& area) {
        paintIconBox(inner, area, palette.surfaceMuted);
        // The glyph takes 45 % of the side, centred: in a box of 34 it is 15.3 units wide and
        // starts 9.35 in.
        const qreal glyph = area.width() * 0.45;
        paintIcon(inner, IconRole::image, QRectF(area.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)),
                  palette.textMuted);
    });
}

void AchievementIconPlaceholder::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintPlaceholder(painter, QRectF(rect()), this, m_locked);
}

} // namespace kestrovin
