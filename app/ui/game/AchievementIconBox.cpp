#include "app/ui/game/AchievementIconBox.h"

#include <QPainter>

namespace kestrovin {

void paintIconBox(QPainter& painter, const QRectF& box, const QColor& fill)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, achievementIconRadius, achievementIconRadius);
    painter.restore();
}

} // namespace kestrovin
