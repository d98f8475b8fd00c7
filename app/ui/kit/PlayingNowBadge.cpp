/*
 * Paints the playing-now badge in full or compact form, pulsing on an eased value. A repeating
 * 1100 ms AnimationController drives the widget, and each change of its value repaints. pulseAt
 * gives the same back-and-forth from a clock time, for painters that have no badge widget. The
 * pulse scales the glow and the dot's opacity, and the size hint adds a glow margin on every side
 * so the blur has room.
 */
#include "app/ui/kit/PlayingNowBadge.h"

#include "app/ui/kit/AnimationController.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/TypeScale.h"
#include "engine/canvas/CubicBezier.h"
#include "engine/canvas/GlowMask.h"

#include <QFontMetricsF>
#include <QPainter>

namespace kestrovin {

const QString PlayingNowBadge::labelText = QStringLiteral("Playing now");

namespace {

using namespace std::chrono_literals;

constexpr int padX = 10;
constexpr int padY = 5;
constexpr int dotSide = 6;
constexpr int dotGap = 7;

// Scales the colour's own alpha instead of replacing it, so an already faint palette colour stays
// fainter.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

} // namespace

PlayingNowBadge::PlayingNowBadge(bool compact, QWidget* parent)
    : QWidget(parent)
    , m_compact(compact)
    , m_controller(new AnimationController(1100ms, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    if (compact)
        setToolTip(labelText);
    // The compact form shows no text, so its tooltip and accessible name carry the label; the full
    // form is named by its upper-cased text.
    setAccessibleName(compact ? labelText : shownText());
    connect(m_controller, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    followTheme(this);
    m_controller->repeat(true);
}

qreal PlayingNowBadge::pulse() const
{
    return CubicBezier::easeInOut.transform(m_controller->value());
}

qreal PlayingNowBadge::pulseAt(qint64 monotonicMs)
{
    const qint64 period = 1100;
    // Folds the time into a 2200 ms cycle, kept non-negative for negative times. The value rises
    // from 0 to 1 in the first half and falls back in the second. Example: 1650 ms is 550 ms into
    // the fall, giving 0.5 before easing.
    const qint64 into = ((monotonicMs % (2 * period)) + 2 * period) % (2 * period);
    const qreal value = into < period ? qreal(into) / period : qreal(2 * period - into) / period;
    return CubicBezier::easeInOut.transform(value);
}

void PlayingNowBadge::paintCompact(QPainter& painter, const QRectF& disc, qreal v, const AppPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintGlow(painter, disc, disc.width() / 2, glowSigma, withAlpha(palette.success, glowOpacity(v)));
    painter.setBrush(palette.success);
    painter.setPen(QPen(palette.highlightRing, 1.5));
    // Inset by half the 1.5 px ring width so the stroke stays inside the disc rect.
    painter.drawEllipse(disc.adjusted(0.75, 0.75, -0.75, -0.75));
    painter.restore();
}

QString PlayingNowBadge::shownText() const
{
    return m_compact ? QString() : labelText.toUpper();
}

QSize PlayingNowBadge::labelSize() const
{
    const QFontMetricsF metrics(typeFont(TypeRole::label));
    // Only the full form uses this size: padding on both sides, then the dot, its gap and the
    // text; the height is the label line height plus the vertical padding.
    return QSize(qCeil(padX * 2 + dotSide + dotGap + metrics.horizontalAdvance(shownText())),
                 qCeil(typeLineHeight(TypeRole::label) + padY * 2));
}

QSize PlayingNowBadge::sizeHint() const
{
    // paintEvent takes this same margin off every side to find the inner rect, leaving the glow
    // room around the shape.
    const int glow = glowMargin(glowSigma);
    if (m_compact)
        return QSize(compactSide + glow * 2, compactSide + glow * 2);
    return labelSize() + QSize(glow * 2, glow * 2);
}

void PlayingNowBadge::paintEvent(QPaintEvent*)
{
    const AppPalette& palette = paletteOf(this);
    const qreal v = pulse();
    const int glow = glowMargin(glowSigma);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF inner = QRectF(rect()).adjusted(glow, glow, -glow, -glow);

    if (m_compact) {
        // The disc is the largest centred square in the inner rect, so a widget stretched past its
        // hint still draws it round.
        const qreal side = std::min(inner.width(), inner.height());
        paintCompact(painter, QRectF(inner.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), v, palette);
        return;
    }

    // The glow and the pill share the 3 px corner radius.
    paintGlow(painter, inner, 3, glowSigma, withAlpha(palette.success, glowOpacity(v)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.success);
    painter.drawRoundedRect(inner, 3, 3);

    // The dot's top is its centre less half its 6 px side, which centres it vertically.
    const QRectF dot(inner.left() + padX, inner.center().y() - dotSide / 2.0, dotSide, dotSide);
    painter.setBrush(withAlpha(palette.onSuccess, dotOpacity(v)));
    painter.drawEllipse(dot);

    painter.setFont(typeFont(TypeRole::label));
    painter.setPen(palette.onSuccess);
    // The text starts one dot gap after the dot and runs to the inner right edge, on a single
    // line.
    const qreal textLeft = dot.right() + dotGap;
    painter.drawText(QRectF(textLeft, inner.top(), inner.right() - textLeft, inner.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

} // namespace kestrovin
