/*
 * Lays out and paints the showcase collage: a grain-filled background, a one-line title, a
 * one-line subtitle, a divider and a grid of rounded game tiles. Positions come from
 * collageGeometry and collageTileRects for the chosen size, stacked downward from the title's top
 * by each paragraph's measured height. placeCollage measures with black paragraphs, so callers
 * need no colours to query the layout. The painting builds them again in the input colours.
 * renderShowcaseCollage hands the painting to encodePicturePng, which runs it in a worker and
 * returns PNG bytes.
 */
#include "app/ui/showcase/ShowcaseCollage.h"

#include "app/ui/kit/GrainPainter.h"
#include "app/ui/showcase/CollageLayout.h"
#include "app/ui/showcase/ShowcaseSizes.h"
#include "app/ui/showcase/ShowcaseText.h"
#include "engine/canvas/ImageCover.h"
#include "engine/canvas/Paragraph.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kestrovin {

namespace {

// Every collage text uses weight 300 and left alignment; only family, size, spacing, colour and
// line cap vary.
ParagraphStyle lightStyle(const QString& family, qreal size, qreal spacing, const QColor& color, int maxLines)
{
    ParagraphStyle style;
    style.family = family;
    style.pixelSize = size;
    style.weight = 300;
    style.letterSpacing = spacing;
    style.alignment = Qt::AlignLeft;
    style.maxLines = maxLines;
    style.color = color;
    return style;
}

void paintTile(QPainter& painter, const QRectF& rect, const ShowcaseTile& tile, const CollageInputs& inputs)
{
    const qreal tw = rect.width();
    painter.save();
    QPainterPath clip;
    // The corner radius scales with the tile width: e.g. a 400-pixel tile gets 18-pixel corners.
    clip.addRoundedRect(rect, 0.045 * tw, 0.045 * tw);
    painter.setClipPath(clip);
    // A tile without a usable image shows its name instead, upper-cased in mono at 8.5% of the
    // tile width, up to four lines, centred vertically.
    if (tile.image && !tile.image->isNull()) {
        drawImageCover(painter, *tile.image, rect);
    } else {
        painter.fillRect(rect, inputs.placeholderColor);
        const qreal s3 = 0.085 * tw;
        const Paragraph name = layoutParagraph(
            tile.name.toUpper(), 0.84 * tw,
            lightStyle(QStringLiteral("NotoSansMono"), s3, 0.1 * s3, inputs.placeholderTextColor, 4));
        // The 8% left inset plus the 84% text width leave 8% free on the right.
        name.paint(painter, QPointF(rect.left() + 0.08 * tw, rect.center().y() - name.height() / 2));
    }
    // Restoring drops the rounded clip before the next tile.
    painter.restore();
}

} // namespace

namespace {

Paragraph collageTitle(const CollageGeometry& geometry, const QColor& color)
{
    // Letter spacing is -2% of the size, so the title runs slightly tight; the subtitle below uses
    // +20%.
    const qreal s1 = geometry.titleSize;
    return layoutParagraph(showcaseText::collageTitle, geometry.contentWidth,
                           lightStyle(QStringLiteral("NotoSans"), s1, -0.02 * s1, color, 1));
}

Paragraph collageSubtitle(const CollageGeometry& geometry, const QString& text, const QColor& color)
{
    const qreal s2 = geometry.subtitleSize;
    return layoutParagraph(text, geometry.contentWidth, lightStyle(QStringLiteral("NotoSansMono"), s2, 0.2 * s2, color, 1));
}

CollagePlacement place(QSize pixels, const Paragraph& title, const Paragraph& subtitle, int tileCount)
{
    const qreal h = pixels.height();
    const CollageGeometry geometry = collageGeometry(pixels);
    const qreal l = geometry.margin;
    const qreal o = geometry.contentWidth;
    CollagePlacement placement;
    const qreal y0 = geometry.titleTop;
    placement.title = QRectF(l, y0, o, title.height());
    // The gaps are fractions of the picture height: e.g. at 2160 high, 1.2% is 25.92 pixels
    // between title and subtitle, 3% is 64.8 before the divider, and the tiles start 4.5% (97.2)
    // below the divider's top.
    const qreal y1 = y0 + title.height() + 0.012 * h;
    placement.subtitle = QRectF(l, y1, o, subtitle.height());
    const qreal y2 = y1 + subtitle.height() + 0.03 * h;
    placement.divider = QRectF(l, y2, o, geometry.dividerHeight);
    placement.tiles = collageTileRects(tileCount, pixels, y2 + 0.045 * h);
    return placement;
}

} // namespace

CollagePlacement placeCollage(ShowcaseSize size, const QString& subtitle, int tileCount)
{
    const QSize pixels = showcasePixelSize(size);
    const CollageGeometry geometry = collageGeometry(pixels);
    return place(pixels, collageTitle(geometry, Qt::black), collageSubtitle(geometry, subtitle, Qt::black), tileCount);
}

QSize collageTilePixels(ShowcaseSize size, const QString& subtitle, int tileCount)
{
    const CollagePlacement placement = placeCollage(size, subtitle, tileCount);
    // With no tiles the size is empty; otherwise it is the first tile's size rounded up, e.g.
    // 412.3 × 618.5 gives 413 × 619.
    if (placement.tiles.isEmpty())
        return {};
    const QSizeF tile = placement.tiles.first().size();
    return QSize(int(std::ceil(tile.width())), int(std::ceil(tile.height())));
}

void paintShowcaseCollage(QPainter& painter, const CollageInputs& inputs)
{
    const QSize pixels = showcasePixelSize(inputs.size);
    const CollageGeometry geometry = collageGeometry(pixels);
    // The grain covers the whole picture first, so everything after it is drawn over it.
    paintGrainFill(painter, QRectF(QPointF(0, 0), QSizeF(pixels)), inputs.background, inputs.texture,
                   inputs.textureOpacity);
    const Paragraph title = collageTitle(geometry, inputs.titleColor);
    const Paragraph subtitle = collageSubtitle(geometry, inputs.subtitle, inputs.subtitleColor);
    const CollagePlacement placement = place(pixels, title, subtitle, int(inputs.tiles.size()));
    title.paint(painter, placement.title.topLeft());
    subtitle.paint(painter, placement.subtitle.topLeft());
    painter.fillRect(placement.divider, inputs.dividerColor);
    // Rect i pairs with inputs.tiles[i]; the rects were laid out for the size of inputs.tiles.
    for (qsizetype i = 0; i < placement.tiles.size(); ++i)
        paintTile(painter, placement.tiles[i], inputs.tiles[i], inputs);
}

QCoro::Task<QByteArray> renderShowcaseCollage(CollageInputs inputs, PictureEncoder encoder)
{
    const QSize pixels = showcasePixelSize(inputs.size);
    // The recording owns the inputs (covers and texture); it goes in the worker once
    // the PNG is encoded, so only the bytes outlive this call.
    auto shared = std::make_shared<CollageInputs>(std::move(inputs));
    // Copying the std::function shares the one CollageInputs through the pointer instead of
    // duplicating it.
    return encodePicturePng([shared](QPainter& painter) { paintShowcaseCollage(painter, *shared); }, pixels,
                            std::move(encoder));
}

} // namespace kestrovin
