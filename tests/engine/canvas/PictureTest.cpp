/*
 * Checks the cover helpers that take the largest centred part of a picture in a target's shape and
 * draw it, optionally blurred. A blurred draw is compared with an exact full-size blur of the
 * scaled picture. Also checked are textures with scaled alpha, whose results are shared for equal
 * arguments, and PNG encoding, which must round-trip every pixel with or without an alpha channel.
 */
#include "engine/canvas/AlphaScaledTexture.h"
#include "engine/canvas/GaussianBlur.h"
#include "engine/canvas/ImageCover.h"
#include "engine/canvas/PngEncoding.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

using namespace kestrovin;

TEST(ImageCover, TakesTheLargestCentredPartOfTheTargetsShape)
{
    struct Case {
        QSizeF image;
        QSizeF target;
        QRectF source;
    };
    // For the 2:3 tile of 1920 by 1080 the crop keeps the full height and takes a width of 1080 *
    // 2 / 3 = 720 at x = (1920 - 720) / 2 = 600. For the last case the target is wider than the
    // picture, so the crop keeps width 600 and takes a height of 600 * 1080 / 1920 = 337.5 at y =
    // (900 - 337.5) / 2 = 281.25.
    const Case cases[] = {
        {{200, 100}, {100, 100}, {50, 0, 100, 100}},     // wider: full height, centred band
        {{100, 200}, {100, 100}, {0, 50, 100, 100}},     // taller: full width, centred band
        {{300, 200}, {150, 100}, {0, 0, 300, 200}},      // same shape: all of it
        {{1920, 1080}, {200, 300}, {600, 0, 720, 1080}}, // a 2:3 tile of a wide picture
        {{600, 900}, {1920, 1080}, {0, 281.25, 600, 337.5}},
    };
    for (const Case& c : cases) {
        const QRectF source = coverSourceRect(c.image, c.target);
        EXPECT_NEAR(source.x(), c.source.x(), 1e-9);
        EXPECT_NEAR(source.y(), c.source.y(), 1e-9);
        EXPECT_NEAR(source.width(), c.source.width(), 1e-9);
        EXPECT_NEAR(source.height(), c.source.height(), 1e-9);
    }
    // An image of zero width yields an empty source rect.
    EXPECT_TRUE(coverSourceRect({0, 10}, {10, 10}).isEmpty());
}

TEST(ImageCover, DrawsOnlyTheCentreOfAWidePicture)
{
    // Three 100 px bands; a square target crops the middle 100 by 100, which is all green.
    QImage bands(300, 100, QImage::Format_RGB32);
    QPainter(&bands).fillRect(0, 0, 100, 100, Qt::red);
    QPainter(&bands).fillRect(100, 0, 100, 100, Qt::green);
    QPainter(&bands).fillRect(200, 0, 100, 100, Qt::blue);
    QImage canvas(60, 60, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        drawImageCover(painter, bands, QRectF(5, 5, 50, 50));
    }
    for (const QPoint p : {QPoint(6, 6), QPoint(30, 30), QPoint(53, 53)})
        EXPECT_EQ(canvas.pixelColor(p), QColor(Qt::green)) << p.x();
    // Pixels outside the 50 by 50 target stay white, so nothing is drawn beyond the rect.
    EXPECT_EQ(canvas.pixelColor(2, 30), QColor(Qt::white));
    EXPECT_EQ(canvas.pixelColor(57, 30), QColor(Qt::white));
}

TEST(ImageCover, BlursInTargetPixelsWithoutDarkeningTheBorder)
{
    QImage halves(200, 100, QImage::Format_RGB32);
    QPainter(&halves).fillRect(0, 0, 100, 100, Qt::red);
    QPainter(&halves).fillRect(100, 0, 100, 100, Qt::blue);
    QImage canvas(100, 50, QImage::Format_RGB32);
    // A black canvas makes any darkening at the border show, since a blur mixing in the area
    // outside would pull edge pixels toward black.
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        // The 200 by 100 picture fits a 100 by 50 target whole, so the seam lands at x 50 and
        // sigma 3 is measured in target pixels.
        drawImageCover(painter, halves, QRectF(0, 0, 100, 50), 3.0);
    }
    // Far from the seam each half keeps its colour up to the canvas edge.
    for (const QPoint p : {QPoint(0, 0), QPoint(0, 49), QPoint(20, 25)})
        EXPECT_EQ(canvas.pixelColor(p), QColor(Qt::red)) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(99, 0), QPoint(99, 49), QPoint(80, 25)})
        EXPECT_EQ(canvas.pixelColor(p), QColor(Qt::blue)) << p.x() << "," << p.y();
    // At the seam the two mix.
    const QColor seam = canvas.pixelColor(50, 25);
    // Both channels above 60 at the seam show the halves were blended.
    EXPECT_GT(seam.red(), 60);
    EXPECT_GT(seam.blue(), 60);
}

TEST(ImageCover, HeavyBlurStaysCloseToTheExactBlur)
{
    // Hard edges, thin lines and a fine checker: the detail a small copy could get wrong.
    QImage picture(480, 270, QImage::Format_RGB32);
    {
        QPainter painter(&picture);
        for (int x = 0; x < 8; ++x)
            painter.fillRect(x * 60, 0, 60, 270, QColor::fromHsv(x * 45, 220, 60 + x * 25));
        painter.setPen(QPen(Qt::white, 1));
        for (int i = 0; i < 30; ++i)
            painter.drawEllipse(QPoint((i * 97) % 480, (i * 53) % 270), 20 + i, 10 + i);
        for (int y = 150; y < 230; ++y)
            for (int x = 30; x < 150; ++x)
                picture.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    }
    const QSize size(480, 270);
    for (const qreal sigma : {4.0, 6.72, 12.0}) {
        // The cover helper's own blurred draw, to be compared with the exact result.
        QImage approximate(size, QImage::Format_ARGB32_Premultiplied);
        approximate.fill(Qt::black);
        {
            QPainter painter(&approximate);
            drawImageCover(painter, picture, QRectF(QPointF(0, 0), QSizeF(size)), sigma);
        }
        // The reference first scales the whole picture smoothly to the target size, then applies
        // the full Gaussian blur.
        QImage scaled(size, QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&scaled);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), picture);
        }
        const QImage exact = gaussianBlur(scaled, sigma);
        // Along the border the two differ most where a thin line lies in the edge row
        // itself, which the edge repeat spreads out: the full-size blur repeats the line,
        // the small copy a mix of it with its neighbours.
        const int border = int(std::ceil(2 * sigma));
        int largestInside = 0;
        int largest = 0;
        double total = 0;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const QRgb a = approximate.pixel(x, y);
                const QRgb b = exact.pixel(x, y);
                const bool inside = x >= border && y >= border && x < size.width() - border && y < size.height() - border;
                for (const int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)}) {
                    largest = std::max(largest, std::abs(d));
                    if (inside)
                        largestInside = std::max(largestInside, std::abs(d));
                    total += std::abs(d);
                }
            }
        }
        // Mean absolute difference per channel per pixel.
        const double mean = total / (3.0 * size.width() * size.height());
        // Inside the border the two blurs differ by at most 6 levels, anywhere by at most 32, with
        // a mean below one level.
        EXPECT_LE(largestInside, 6) << sigma;
        EXPECT_LE(largest, 32) << sigma;
        EXPECT_LT(mean, 1.0) << sigma;
    }
}

TEST(AlphaScaledTexture, ScalesEachTexelsOwnAlphaAndKeepsOneCopy)
{
    QImage texture(2, 1, QImage::Format_ARGB32);
    texture.setPixel(0, 0, qRgba(200, 120, 40, 77));  // 0.3
    texture.setPixel(1, 0, qRgba(10, 20, 30, 179));   // 0.7
    const QImage doubled = alphaScaledTexture(texture, 2.0);
    const QImage plain = doubled.convertToFormat(QImage::Format_ARGB32);
    // Alpha 77 doubled is 154; 179 doubled is 358, which clamps to 255.
    EXPECT_EQ(qAlpha(plain.pixel(0, 0)), 154);
    EXPECT_EQ(qAlpha(plain.pixel(1, 0)), 255);
    // The colour survives the alpha change within 1 level of rounding.
    EXPECT_NEAR(qRed(plain.pixel(0, 0)), 200, 1);
    EXPECT_NEAR(qGreen(plain.pixel(0, 0)), 120, 1);
    // At full alpha the colour comes back exactly.
    EXPECT_EQ(plain.pixel(1, 0), qRgba(10, 20, 30, 255));

    // Equal texture and factor return the same cached image; a factor of 1 returns the texture
    // itself.
    EXPECT_EQ(alphaScaledTexture(texture, 2.0).cacheKey(), doubled.cacheKey());
    EXPECT_EQ(alphaScaledTexture(texture, 1.0).cacheKey(), texture.cacheKey());
    const QImage halved = alphaScaledTexture(texture, 0.5).convertToFormat(QImage::Format_ARGB32);
    // Halving rounds half up: 77 * 0.5 = 38.5 gives 39 and 179 * 0.5 = 89.5 gives 90.
    EXPECT_EQ(qAlpha(halved.pixel(0, 0)), 39);
    EXPECT_EQ(qAlpha(halved.pixel(1, 0)), 90);
}

TEST(PngEncoding, RoundTripsEveryPixelAndRefusesANullImage)
{
    QImage translucent(3, 2, QImage::Format_ARGB32);
    const QRgb pixels[] = {qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 128), qRgba(0, 0, 255, 0),
                           qRgba(12, 34, 56, 78), qRgba(255, 255, 255, 255), qRgba(1, 2, 3, 4)};
    for (int i = 0; i < 6; ++i)
        translucent.setPixel(i % 3, i / 3, pixels[i]);
    // An opaque premultiplied raster, as the app paints its pictures, goes out without alpha.
    QImage opaque(3, 2, QImage::Format_ARGB32_Premultiplied);
    const QRgb opaquePixels[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                                 qRgb(12, 34, 56), qRgb(255, 255, 255), qRgb(1, 2, 3)};
    for (int i = 0; i < 6; ++i)
        opaque.setPixel(i % 3, i / 3, opaquePixels[i]);
    struct Case {
        QImage image;
        const QRgb* pixels;
        bool alpha;
    };
    for (const Case& c : {Case{translucent, pixels, true}, Case{opaque, opaquePixels, false}}) {
        const QByteArray png = encodePng(c.image);
        // The output must begin with the PNG file signature.
        ASSERT_TRUE(png.startsWith("\x89PNG"));
        const QImage read = QImage::fromData(png, "PNG");
        // The translucent image keeps an alpha channel; the opaque premultiplied one is written
        // without.
        EXPECT_EQ(read.hasAlphaChannel(), c.alpha);
        const QImage decoded = read.convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(decoded.size(), c.image.size());
        for (int i = 0; i < 6; ++i) {
            // For fully transparent pixels only the alpha is checked, since their colour need not
            // survive.
            if (qAlpha(c.pixels[i]) == 0)
                EXPECT_EQ(qAlpha(decoded.pixel(i % 3, i / 3)), 0);
            else
                EXPECT_EQ(decoded.pixel(i % 3, i / 3), c.pixels[i]) << i;
        }
    }
    // A null image throws instead of returning bytes.
    EXPECT_THROW(encodePng(QImage()), std::runtime_error);
}
