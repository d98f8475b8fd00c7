/*
 * Sizes and paints one unlock notice: a rounded success-coloured card with a glow, a mark, an
 * upper-cased caption and the achievement's name. The widget's rect is the card box plus
 * outerMargins, so the glow and the upward drop-in stay inside it. The name paragraph is laid out
 * ahead of painting, on each row change, resize and theme callback, and paintEvent only places it
 * under the transform set by setTransform.
 */
#include "app/ui/shell/UnlockToastCard.h"

#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/Icons.h"
#include "app/ui/kit/TypeScale.h"
#include "engine/canvas/GlowMask.h"

#include <QPainter>

#include <algorithm>

namespace kestrovin {

const QString UnlockToastCard::captionText = QStringLiteral("Achievement unlocked");

namespace {

constexpr int cardPadding = 16;
constexpr int cardIconSide = 30;
constexpr int cardGap = 14;
constexpr int captionGap = 4;
constexpr qreal radius = 6;
constexpr qreal glowSigma = 10;

ParagraphStyle nameStyle(const QColor& color)
{
    ParagraphStyle style;
    style.family = QString::fromLatin1(sansFamily);
    style.pixelSize = 17;
    style.weight = 500;
    style.letterSpacing = -0.17;
    style.alignment = Qt::AlignLeft;
    style.lineHeight = 1.25;
    // The name wraps to at most two lines, and cardSize measures this same style, so the card
    // height matches what is painted.
    style.maxLines = 2;
    style.color = color;
    return style;
}

} // namespace

UnlockToastCard::UnlockToastCard(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("unlockToastCard"));
    // Clicks pass through, and the transparent margins around the box show the page beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    // The name's colour is baked into its paragraph, so it is laid out again when the theme
    // callback fires.
    followTheme(this, [this] { layOutName(); });
}

void UnlockToastCard::setRow(const AchievementRow& row)
{
    m_row = row;
    setAccessibleName(row.displayName);
    layOutName();
    update();
}

void UnlockToastCard::setTransform(const UnlockToastTransform& transform)
{
    m_transform = transform;
    update();
}

QMargins UnlockToastCard::outerMargins()
{
    const int glow = glowMargin(glowSigma);
    // The extra dropIn on top matches the transform's start offset of 36 px up, so the raised card
    // is not clipped.
    return QMargins(glow, glow + dropIn, glow, glow);
}

int UnlockToastCard::textWidth(int cardWidth) const
{
    // For a 420 px card this gives 420 - 32 - 30 - 14 = 344 px of text.
    return cardWidth - cardPadding * 2 - cardIconSide - cardGap;
}

QSize UnlockToastCard::cardSize(int availableWidth) const
{
    // The lower bound keeps at least 40 px for text, a 116 px card; the colour is irrelevant here
    // as only the height is read.
    const int width = std::clamp(availableWidth, cardPadding * 2 + cardIconSide + cardGap + 40, maxWidth);
    const Paragraph name = layoutParagraph(m_row.displayName, textWidth(width), nameStyle(Qt::black));
    const qreal text = typeLineHeight(TypeRole::label) + captionGap + name.height();
    return QSize(width, qCeil(std::max<qreal>(cardIconSide, text) + cardPadding * 2));
}

void UnlockToastCard::layOutName()
{
    const QMargins outer = outerMargins();
    const int available = width() - outer.left() - outer.right();
    m_name = layoutParagraph(m_row.displayName, textWidth(std::min(available, maxWidth)),
                             nameStyle(paletteOf(this).onSuccess));
}

void UnlockToastCard::resizeEvent(QResizeEvent*)
{
    layOutName();
}

QRectF UnlockToastCard::iconRect() const
{
    const QRect box = rect().marginsRemoved(outerMargins());
    return QRectF(box.left() + cardPadding, box.top() + (box.height() - cardIconSide) / 2.0, cardIconSide, cardIconSide);
}

void UnlockToastCard::paintEvent(QPaintEvent*)
{
    const AppPalette& palette = paletteOf(this);
    const QRect box = rect().marginsRemoved(outerMargins());
    // Nothing is drawn when the widget is no larger than its margins or the card is fully faded.
    if (box.isEmpty() || m_transform.opacity <= 0)
        return;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(m_transform.opacity);
    const QPointF centre = QRectF(box).center();
    // Translate to the centre plus dy, scale, translate back: the card scales about its own centre
    // while it shifts vertically.
    painter.translate(centre.x(), centre.y() + m_transform.dy);
    painter.scale(m_transform.scale, m_transform.scale);
    painter.translate(-centre);

    QColor glow = palette.success;
    glow.setAlphaF(0.55);
    paintGlow(painter, QRectF(box), radius, glowSigma, glow);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.success);
    painter.drawRoundedRect(QRectF(box), radius, radius);

    const QRectF iconRect = this->iconRect();
    paintIcon(painter, perfectGameIcon, iconRect, palette.onSuccess);

    const qreal textLeft = iconRect.right() + cardGap;
    const qreal textHeight = typeLineHeight(TypeRole::label) + captionGap + m_name.height();
    // The caption and name block is centred vertically in the box, like the mark.
    const qreal textTop = box.top() + (box.height() - textHeight) / 2.0;
    painter.setFont(typeFont(TypeRole::label));
    painter.setPen(palette.onSuccess);
    painter.drawText(QRectF(textLeft, textTop, textWidth(box.width()), typeLineHeight(TypeRole::label)),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, captionText.toUpper());
    m_name.paint(painter, QPointF(textLeft, textTop + typeLineHeight(TypeRole::label) + captionGap));
}

} // namespace kestrovin
