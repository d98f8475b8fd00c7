#pragma once

#include "app/core/model/ShowcaseSize.h"
#include "app/ui/showcase/PicturePng.h"
#include "app/ui/showcase/ShowcaseTile.h"

#include <QColor>
#include <QList>

namespace kestrovin {

// Everything the collage paints, copied so that a worker can paint it.
struct CollageInputs {
    QColor background;
    QString subtitle;
    QColor subtitleColor;
    QImage texture; // null: the plain background
    QColor dividerColor;
    ShowcaseSize size = ShowcaseSize::fhd;
    qreal textureOpacity = 1.0;
    QColor placeholderColor;
    QColor placeholderTextColor;
    QList<ShowcaseTile> tiles;
    QColor titleColor;
};

// Where the collage's parts land: measured with the same paragraphs it paints.
struct CollagePlacement {
    QRectF title;
    QRectF subtitle;
    QRectF divider;
    QList<QRectF> tiles;
};
CollagePlacement placeCollage(ShowcaseSize size, const QString& subtitle, int tileCount);

// The device pixels that cover one tile of that collage (every tile has the same size;
// the collage is painted at one pixel per unit); empty without tiles.
QSize collageTilePixels(ShowcaseSize size, const QString& subtitle, int tileCount);

// Paints the collage onto a canvas of the size's pixels.
void paintShowcaseCollage(QPainter& painter, const CollageInputs& inputs);

// The collage as PNG bytes, painted and encoded in a worker.
QCoro::Task<QByteArray> renderShowcaseCollage(CollageInputs inputs, PictureEncoder encoder = {});

} // namespace kestrovin
