/*
 * Draws one chip whose height is fixed and whose width follows its label. The chip is either
 * filled with the accent when selected, or drawn with the hover ink of ClickableSurface and an
 * outline. Setters skip unchanged values, so a ChoiceGroup can refresh every chip without causing
 * needless relayouts.
 */
#include "app/ui/kit/ChoiceChip.h"

#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/TypeScale.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kestrovin {

namespace {
constexpr int chipHeight = 28;
constexpr int chipPadding = 12;
} // namespace

ChoiceChip::ChoiceChip(const QString& label, bool selected, std::function<void()> onTap, QWidget* parent)
    : ClickableSurface(parent)
    , m_label(label)
    , m_selected(selected)
{
    setHoverSlot(&AppPalette::surface);
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setOnTap(std::move(onTap));
}

void ChoiceChip::setLabel(const QString& label)
{
    // An unchanged label returns early, before the geometry update below.
    if (label == m_label)
        return;
    m_label = label;
    setAccessibleName(label);
    // The width comes from the label, so a new label must trigger a new layout pass and not just a
    // repaint.
    updateGeometry();
    update();
}

void ChoiceChip::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QSize ChoiceChip::sizeHint() const
{
    const qreal text = QFontMetricsF(typeFont(TypeRole::small)).horizontalAdvance(m_label);
    // Example: a label 40.3 px wide rounds up to 41, plus 2 × 12 of padding gives a chip 65 × 28.
    return QSize(int(std::ceil(text)) + 2 * chipPadding, chipHeight);
}

void ChoiceChip::paintEvent(QPaintEvent*)
{
    const AppPalette& palette = paletteOf(this);
    QPainter painter(this);
    if (m_selected) {
        // A selected chip is filled with the accent and gets no hover ink and no outline.
        painter.fillRect(rect(), palette.accent);
    } else {
        paintInk(painter);
        painter.setPen(QPen(palette.border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    painter.setFont(typeFont(TypeRole::small));
    painter.setPen(m_selected ? palette.onAccent : palette.textMuted);
    painter.drawText(QRectF(rect()), Qt::AlignCenter, m_label);
}

} // namespace kestrovin
