#include "app/ui/game/AchievementDescription.h"

#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/TypeScale.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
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
    m_naturalWidth = -1;
    m_cachedWidth = -1;
    m_cachedLines.clear();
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
    if (m_text.isEmpty() || width <= 0)
        return {};
    if (width == m_cachedWidth)
        return m_cachedLines;
    // Most descriptions fit on one line: no layout needed for those.
    const bool fits = naturalWidth() <= width;
    m_cachedLines = fits ? QStringList{m_text.trimmed()} : layOutLines(width);
    m_cachedWidth = width;
    return m_cachedLines;
}

qreal AchievementDescription::naturalWidth() const
{
    if (m_naturalWidth < 0)
        m_naturalWidth = QFontMetricsF(typeFont(TypeRole::small)).horizontalAdvance(m_text.trimmed());
    return m_naturalWidth;
}

int AchievementDescription::lineCountAt(int width) const
{
    if (m_text.isEmpty() || width <= 0)
        return 0;
    if (naturalWidth() <= width)
        return 1;
    // A text wider than the line breaks at its first space at the latest, and the
    // second line takes the rest: two lines, found without laying the text out. Only a
    // text without spaces needs the layout to find where (and whether) it may break.
    const QString trimmed = m_text.trimmed();
    if (std::any_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c.isSpace(); }))
        return maxLines;
    return int(linesAt(width).size());
}

QStringList AchievementDescription::layOutLines(int width) const
{
    QStringList lines;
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
    const int lines = qMax(1, lineCountAt(width));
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
