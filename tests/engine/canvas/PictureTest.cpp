#include "engine/canvas/AlphaScaledTexture.h"
#include "engine/canvas/ImageCover.h"
#include "engine/canvas/PngEncoding.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kestrovin;

TEST(ImageCover, TakesTheLargestCentredPartOfTheTargetsShape)
{
    struct Case {
        QSizeF image;
        QSizeF target;
        QRectF source;
    };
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
    EXPECT_TRUE(coverSourceRect({0, 10}, {10, 10}).isEmpty());
}

TEST(ImageCover, DrawsOnlyTheCentreOfAWidePicture)
{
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
    EXPECT_EQ(canvas.pixelColor(2, 30), QColor(Qt::white));
    EXPECT_EQ(canvas.pixelColor(57, 30), QColor(Qt::white));
}

TEST(ImageCover, BlursInTargetPixelsWithoutDarkeningTheBorder)
{
    QImage halves(200, 100, QImage::Format_RGB32);
    QPainter(&halves).fillRect(0, 0, 100, 100, Qt::red);
    QPainter(&halves).fillRect(100, 0, 100, 100, Qt::blue);
    QImage canvas(100, 50, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        drawImageCover(painter, halves, QRectF(0, 0, 100, 50), 3.0);
    }
    // Far from the seam each half keeps its colour up to the canvas edge.
    for (const QPoint p : {QPoint(0, 0), QPoint(0, 49), QPoint(20, 25)})
        EXPECT_EQ(canvas.pixelColor(p), QColor(Qt::red)) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(99, 0), QPoint(99, 49), QPoint(80, 25)})
        EXPECT_EQ(canvas.pixelColor(p), QColor(Qt::blue)) << p.x() << "," << p.y();
    // At the seam the two mix.
    const QColor seam = canvas.pixelColor(50, 25);
    EXPECT_GT(seam.red(), 60);
    EXPECT_GT(seam.blue(), 60);
}

TEST(AlphaScaledTexture, ScalesEachTexelsOwnAlphaAndKeepsOneCopy)
{
    QImage texture(2, 1, QImage::Format_ARGB32);
    texture.setPixel(0, 0, qRgba(200, 120, 40, 77));  // 0.3
    texture.setPixel(1, 0, qRgba(10, 20, 30, 179));   // 0.7
    const QImage doubled = alphaScaledTexture(texture, 2.0);
    const QImage plain = doubled.convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(plain.pixel(0, 0)), 154);
    EXPECT_EQ(qAlpha(plain.pixel(1, 0)), 255);
    EXPECT_NEAR(qRed(plain.pixel(0, 0)), 200, 1);
    EXPECT_NEAR(qGreen(plain.pixel(0, 0)), 120, 1);
    EXPECT_EQ(plain.pixel(1, 0), qRgba(10, 20, 30, 255));

    EXPECT_EQ(alphaScaledTexture(texture, 2.0).cacheKey(), doubled.cacheKey());
    EXPECT_EQ(alphaScaledTexture(texture, 1.0).cacheKey(), texture.cacheKey());
    const QImage halved = alphaScaledTexture(texture, 0.5).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(halved.pixel(0, 0)), 39);
    EXPECT_EQ(qAlpha(halved.pixel(1, 0)), 90);
}

TEST(PngEncoding, RoundTripsEveryPixelAndRefusesANullImage)
{
    QImage image(3, 2, QImage::Format_ARGB32);
    const QRgb pixels[] = {qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 128), qRgba(0, 0, 255, 0),
                           qRgba(12, 34, 56, 78), qRgba(255, 255, 255, 255), qRgba(1, 2, 3, 4)};
    for (int i = 0; i < 6; ++i)
        image.setPixel(i % 3, i / 3, pixels[i]);
    const QByteArray png = encodePng(image);
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    const QImage decoded = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(decoded.size(), image.size());
    for (int i = 0; i < 6; ++i) {
        if (qAlpha(pixels[i]) == 0)
            EXPECT_EQ(qAlpha(decoded.pixel(i % 3, i / 3)), 0);
        else
            EXPECT_EQ(decoded.pixel(i % 3, i / 3), pixels[i]) << i;
    }
    EXPECT_THROW(encodePng(QImage()), std::runtime_error);
}
