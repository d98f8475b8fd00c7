#include "app/ui/game/AchievementIconPlaceholder.h"

#include "app/ui/game/AchievementIconBox.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/Icons.h"

#include <QPainter>

namespace kestrovin {

AchievementIconPlaceholder::AchievementIconPlaceholder(int side, QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    followTheme(this);
}

void AchievementIconPlaceholder::paintPlaceholder(QPainter& painter, const QRectF& box, const QWidget* themed)
{
    const AppPalette& palette = paletteOf(themed);
    paintIconBox(painter, box, palette.surfaceMuted);
    const qreal glyph = box.width() * 0.45;
    paintIcon(painter, IconRole::image, QRectF(box.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)),
              palette.textMuted);
}

void AchievementIconPlaceholder::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintPlaceholder(painter, QRectF(rect()), this);
}

} // namespace kestrovin
