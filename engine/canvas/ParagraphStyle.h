#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <Qt>

#include <optional>

namespace kestrovin {

// A soft shadow under a paragraph's glyphs; blurRadius is converted to a Gaussian
// sigma the usual way (0.57735 × radius + 0.5).
struct ParagraphShadow {
    QColor color;
    QPointF offset;
    qreal blurRadius = 0;
};

// How layoutParagraph sets a text. Sizes and spacing are in pixels.
struct ParagraphStyle {
    QString family = QStringLiteral("NotoSans");
    qreal pixelSize = 14;
    int weight = 400;
    // Added after every character; may be negative.
    qreal letterSpacing = 0;
    // Only the horizontal part is read: left, centre or right.
    Qt::Alignment alignment = Qt::AlignHCenter;
    // Height of each line as a multiple of pixelSize; 0 keeps the font's own height.
    qreal lineHeight = 0;
    // At most this many lines, the last one cut and ended with "…"; 0 for no limit.
    int maxLines = 2;
    QColor color = Qt::black;
    std::optional<ParagraphShadow> shadow;
};

} // namespace kestrovin
