/*
 * Checks the easing curve, the Gaussian blur and the glow mask. Curves are probed at and beyond
 * their ends and for their shape. The blur is checked by the mass and spread of a one-pixel
 * impulse in a float image, by a flat image staying flat up to its border, and by equal output
 * from many threads. The glow mask is checked for size, format, mirror symmetry and fade, and for
 * returning one shared image for equal arguments.
 */
#include "engine/canvas/CubicBezier.h"
#include "engine/canvas/GaussianBlur.h"
#include "engine/canvas/GlowMask.h"

#include <QtConcurrent/QtConcurrentMap>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace kestrovin;

TEST(CubicBezier, EndsAreExactAndEaseInOutIsHalfAtHalf)
{
    const CubicBezier curves[] = {CubicBezier::easeInOut, CubicBezier::easeOut, CubicBezier(0.175, 0.885, 0.32, 1.275),
                                  CubicBezier(0.0, 0.0, 1.0, 1.0)};
    for (const CubicBezier& curve : curves) {
        EXPECT_EQ(curve.transform(0.0), 0.0);
        EXPECT_EQ(curve.transform(1.0), 1.0);
        // Inputs outside 0 to 1 are clamped to the ends.
        EXPECT_EQ(curve.transform(-0.5), 0.0);
        EXPECT_EQ(curve.transform(1.5), 1.0);
    }
    // This curve is symmetric about its middle, so half in gives half out; the 0, 0, 1, 1 curve is
    // the identity line.
    EXPECT_NEAR(CubicBezier(0.42, 0, 0.58, 1).transform(0.5), 0.5, 1e-6);
    EXPECT_NEAR(CubicBezier(0, 0, 1, 1).transform(0.3), 0.3, 1e-6);
}

TEST(CubicBezier, BackOutCurveOvershootsOneAndSettles)
{
    const CubicBezier curve(0.175, 0.885, 0.32, 1.275);
    qreal highest = 0;
    qreal previous = 0;
    bool risingAtStart = true;
    // Only the first 30 samples must not fall, because the back-out curve later drops from above
    // one back to one.
    for (int i = 1; i <= 100; ++i) {
        const qreal y = curve.transform(i / 100.0);
        highest = std::max(highest, y);
        if (i <= 30 && y < previous)
            risingAtStart = false;
        previous = y;
    }
    EXPECT_TRUE(risingAtStart);
    EXPECT_GT(highest, 1.05);
    EXPECT_LT(highest, 1.2);
}

namespace {

// One opaque white pixel at the centre on a transparent float image, so the total alpha is exactly
// 1 before blurring.
QImage floatImpulse(int size)
{
    QImage image(size, size, QImage::Format_RGBA32FPx4_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixelColor(size / 2, size / 2, QColor::fromRgbF(1, 1, 1, 1));
    return image;
}

float alphaAt(const QImage& image, int x, int y)
{
    // The fourth float of each pixel is alpha in this RGBA float layout.
    return reinterpret_cast<const float*>(image.constScanLine(y))[x * 4 + 3];
}

} // namespace

TEST(GaussianBlur, ImpulseKeepsItsMassAndSpreadsBySigma)
{
    for (const qreal sigma : {1.5, 3.0, 5.0}) {
        // For sigma 3 the size is 2 * 9 + 9 = 27, leaving the 3-sigma reach plus a margin on each
        // side, so no mass spills off the image.
        const int size = 2 * int(std::ceil(3 * sigma)) + 9;
        const QImage blurred = gaussianBlur(floatImpulse(size), sigma);
        ASSERT_EQ(blurred.size(), QSize(size, size));
        double sum = 0;
        double varianceX = 0;
        double varianceY = 0;
        const int centre = size / 2;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const double a = alphaAt(blurred, x, y);
                sum += a;
                // Alpha-weighted second moment about the centre, which for a Gaussian equals sigma
                // squared.
                varianceX += a * (x - centre) * (x - centre);
                varianceY += a * (y - centre) * (y - centre);
            }
        }
        EXPECT_NEAR(sum, 1.0, 1e-4) << sigma;
        // Cut at 3 sigma, the kernel loses about 3 % of its variance.
        EXPECT_NEAR(varianceX / (sigma * sigma), 1.0, 0.05) << sigma;
        // Equal variance along both axes shows the blur is the same horizontally and vertically.
        EXPECT_NEAR(varianceY, varianceX, 1e-3) << sigma;
    }
}

TEST(GaussianBlur, FlatImageStaysFlatUpToItsEdges)
{
    QImage flat(23, 11, QImage::Format_ARGB32);
    flat.fill(QColor(200, 100, 50, 180));
    // Every pixel, border included, must keep the fill colour within 1, so the blur cannot treat
    // the area beyond the image as transparent.
    const QImage blurred = gaussianBlur(flat, 4.0).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < flat.height(); ++y) {
        for (int x = 0; x < flat.width(); ++x) {
            const QColor c = blurred.pixelColor(x, y);
            EXPECT_NEAR(c.red(), 200, 1) << x << "," << y;
            EXPECT_NEAR(c.green(), 100, 1);
            EXPECT_NEAR(c.blue(), 50, 1);
            EXPECT_NEAR(c.alpha(), 180, 1);
        }
    }
}

TEST(GaussianBlur, GivesTheSameResultFromManyThreadsAtOnce)
{
    QImage source(40, 30, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixelColor(x, y, QColor((x * 7) % 256, (y * 13) % 256, (x * y) % 256, 255));
    const QImage expected = gaussianBlur(source, 2.5);
    // Eight copies are blurred at once, and each result must equal the one made on this thread.
    const QList<QImage> results = QtConcurrent::blockingMapped(QList<QImage>(8, source),
                                                               [](const QImage& image) { return gaussianBlur(image, 2.5); });
    for (const QImage& result : results)
        EXPECT_EQ(result, expected);
}

TEST(GlowMask, IsSymmetricOpaqueInsideClearBeyondThreeSigmaAndShared)
{
    const qreal sigma = 4;
    const QSize shape(40, 30); // its centre lies more than 3 sigma inside
    const QImage mask = glowMask(shape, 6, sigma);
    // With sigma 4 the margin is 12, three sigma.
    const int margin = glowMargin(sigma);
    ASSERT_EQ(margin, 12);
    // The mask grows by the margin on every side: 40 by 30 becomes 64 by 54.
    ASSERT_EQ(mask.size(), shape + QSize(2 * margin, 2 * margin));
    ASSERT_EQ(mask.format(), QImage::Format_Alpha8);
    const auto alpha = [&mask](int x, int y) { return int(mask.constScanLine(y)[x]); };
    const int w = mask.width();
    const int h = mask.height();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Mirror symmetry is checked within 1 to allow for rounding.
            EXPECT_NEAR(alpha(x, y), alpha(w - 1 - x, y), 1) << x << "," << y;
            EXPECT_NEAR(alpha(x, y), alpha(x, h - 1 - y), 1) << x << "," << y;
        }
    }
    EXPECT_EQ(alpha(w / 2, h / 2), 255);
    for (int x = 0; x < w; ++x) {
        // Clear rows at the top and bottom and a clear left column show the glow has faded out
        // within the margin.
        EXPECT_LE(alpha(x, 0), 1) << x;
        EXPECT_LE(alpha(x, h - 1), 1) << x;
    }
    for (int y = 0; y < h; ++y)
        EXPECT_LE(alpha(0, y), 1) << y;
    // Half way out of the edge the glow is about half strength.
    EXPECT_NEAR(alpha(w / 2, margin), 128, 20);

    // Equal cache keys mean the same image data is returned for equal arguments; another sigma
    // makes a new mask.
    EXPECT_EQ(glowMask(shape, 6, sigma).cacheKey(), mask.cacheKey());
    EXPECT_NE(glowMask(shape, 6, sigma + 1).cacheKey(), mask.cacheKey());
}
