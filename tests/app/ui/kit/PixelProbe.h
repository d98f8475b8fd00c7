#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace kestrovin::test {

// The colour of one logical pixel of the widget as it paints now.
inline QColor pixelOf(QWidget& widget, int x, int y)
{
    const QImage image = widget.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(int(x * ratio), int(y * ratio));
}

inline QString hexOf(const QColor& color)
{
    return color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb).toUpper();
}

// Channels within `tolerance` steps (anti-aliasing and alpha rounding).
inline ::testing::AssertionResult colorNear(const QColor& actual, const QColor& expected, int tolerance = 1)
{
    const bool near = std::abs(actual.red() - expected.red()) <= tolerance
        && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance
        && std::abs(actual.alpha() - expected.alpha()) <= tolerance;
    if (near)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << hexOf(actual).toStdString() << " is not " << hexOf(expected).toStdString();
}

} // namespace kestrovin::test
