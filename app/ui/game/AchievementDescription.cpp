#include "app/ui/game/AchievementDescription.h"

#include "app/ui/shell/AppTheme.h"
#include "app/ui/shell/TypeScale.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace kestrovin {

AchievementDescription::AchievementDescription(const QString& text, PaletteSlot colorSlot, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_colorSlot(colorSlot)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    followTheme(this);
}

void AchievementDescription::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void AchievementDescription::setColorSlot(PaletteSlot slot)
{
    if (slot == m_colorSlot)
        return;
    m_colorSlot = slot;
    update();
}

QStringList AchievementDescription::linesAt(int width) const
{
    QStringList lines;
    if (m_text.isEmpty() || width <= 0)
        return lines;
    const QFont font = typeFont(TypeRole::small);
    QTextLayout layout(m_text, font);
    layout.beginLayout();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const int start = line.textStart();
        if (lines.size() == maxLines - 1) {
            // The last line allowed takes the rest of the text, cut to fit.
            const QString rest = m_text.mid(start).simplified();
            lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << m_text.mid(start, line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QSize AchievementDescription::sizeHint() const
{
    return QSize(200, heightForWidth(200));
}

QSize AchievementDescription::minimumSizeHint() const
{
    return QSize(0, static_cast<int>(std::ceil(typeLineHeight(TypeRole::small))));
}

int AchievementDescription::heightForWidth(int width) const
{
    const qsizetype lines = qMax<qsizetype>(1, linesAt(width).size());
    return static_cast<int>(std::ceil(lines * typeLineHeight(TypeRole::small)));
}

void AchievementDescription::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(typeFont(TypeRole::small));
    painter.setPen(paletteOf(this).*m_colorSlot);
    const qreal lineHeight = typeLineHeight(TypeRole::small);
    qreal y = 0;
    for (const QString& line : linesAt(width())) {
        painter.drawText(QRectF(0, y, width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

} // namespace kestrovin
