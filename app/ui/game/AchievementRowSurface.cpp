/*
 * Paints the upper part of an achievement row. A locked row gets a background mixed toward its
 * accent. The hover ink comes from ClickableSurface. An open row gets a one-pixel accent line
 * along the bottom. setLook stores the accent and the two flags, and asks for a repaint only when
 * one of them changed.
 */
#include "app/ui/game/AchievementRowSurface.h"

#include "app/ui/kit/AppTheme.h"

#include <QPainter>

namespace kestrovin {

AchievementRowSurface::AchievementRowSurface(QWidget* parent)
    : ClickableSurface(parent)
{
    setHoverSlot(&AppPalette::surface);
}

void AchievementRowSurface::setLook(PaletteSlot accent, bool unlocked, bool expanded)
{
    if (accent == m_accent && unlocked == m_unlocked && expanded == m_expanded)
        return;
    m_accent = accent;
    m_unlocked = unlocked;
    m_expanded = expanded;
    update();
}

QColor AchievementRowSurface::tinted(const AppPalette& palette, PaletteSlot accent, bool unlocked, qreal share)
{
    const QColor base = palette.rowBackground;
    if (unlocked)
        return base;
    // palette.*accent reads the colour through the member pointer. The mix weight is share times
    // the tint's alpha. With an opaque tint at share 0.08, a base red of 0.1 and an accent red of
    // 0.9 give 0.1 × 0.92 + 0.9 × 0.08 = 0.164. The base alpha is kept.
    const QColor tint = palette.*accent;
    const qreal a = share * tint.alphaF();
    return QColor::fromRgbF(base.redF() * (1 - a) + tint.redF() * a, base.greenF() * (1 - a) + tint.greenF() * a,
                            base.blueF() * (1 - a) + tint.blueF() * a, base.alphaF());
}

void AchievementRowSurface::paintEvent(QPaintEvent*)
{
    const AppPalette& palette = paletteOf(this);
    QPainter painter(this);
    painter.fillRect(rect(), tinted(palette, m_accent, m_unlocked, 0.08));
    // The hover ink goes over the fill and under the open border.
    paintInk(painter);
    if (m_expanded)
        painter.fillRect(QRect(0, height() - 1, width(), 1), palette.*m_accent);
}

} // namespace kestrovin
