/*
 * Paints a status message that takes no input. Its surface is tinted 14% toward the tone colour
 * and framed by a 1 px border in the tone colour at 45% alpha, with word-wrapped body text in the
 * tone colour. sizeHint wraps the message at 360 px and adds the padding, so the toast fits its
 * text.
 */
#include "app/ui/kit/StatusToast.h"

#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/TypeScale.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kestrovin {

namespace {
constexpr int paddingX = 16;
constexpr int paddingY = 12;
constexpr int maxTextWidth = 360;
// How much of the tone colour tints the surface, and the border.
constexpr qreal fillTint = 0.14;
constexpr qreal borderAlpha = 0.45;

// A linear blend per RGB channel: amount 0 gives base and 1 gives tint. Example: red 0.2 toward
// 0.9 at 0.14 gives 0.298. The result is opaque, since fromRgbF defaults the alpha to 1.
QColor mix(const QColor& base, const QColor& tint, qreal amount)
{
    return QColor::fromRgbF(base.redF() + (tint.redF() - base.redF()) * amount,
                            base.greenF() + (tint.greenF() - base.greenF()) * amount,
                            base.blueF() + (tint.blueF() - base.blueF()) * amount);
}
} // namespace

StatusToast::StatusToast(const QString& message, StatusTone tone, QWidget* parent)
    : QWidget(parent)
    , m_message(message)
    , m_tone(tone)
{
    // Mouse events pass through, so the toast never blocks clicks on what lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(message);
    followTheme(this);
}

QColor StatusToast::textColor() const
{
    const AppPalette& palette = paletteOf(this);
    switch (m_tone) {
    case StatusTone::success:
        return palette.success;
    case StatusTone::danger:
        return palette.danger;
    case StatusTone::primary:
        return palette.accent;
    }
    // Reached only for a value outside the enum, which falls back to danger.
    return palette.danger;
}

QColor StatusToast::fillColor() const
{
    return mix(paletteOf(this).surface, textColor(), fillTint);
}

QSize StatusToast::sizeHint() const
{
    const QFontMetricsF metrics(typeFont(TypeRole::body));
    // The 1000 px height is only a bound to measure in; the 360 px width is what wraps the lines.
    const QRectF text = metrics.boundingRect(QRectF(0, 0, maxTextWidth, 1000), Qt::TextWordWrap, m_message);
    return QSize(int(std::ceil(text.width())) + 2 * paddingX, int(std::ceil(text.height())) + 2 * paddingY);
}

void StatusToast::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), fillColor());
    QColor border = textColor();
    border.setAlphaF(borderAlpha);
    painter.setPen(QPen(border, 1));
    // The half-pixel inset puts the 1 px border on whole pixels.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setPen(textColor());
    painter.setFont(typeFont(TypeRole::body));
    // The text is centred vertically, in case the widget is laid out taller than its hint.
    painter.drawText(QRectF(rect()).adjusted(paddingX, paddingY, -paddingX, -paddingY), Qt::TextWordWrap | Qt::AlignVCenter,
                     m_message);
}

} // namespace kestrovin
