#include "engine/images/AssetFiles.h"
#include "engine/images/ImageDecoding.h"

#include <gtest/gtest.h>

using namespace kestrovin;

TEST(ImageDecoding, FitsTheBoundKeepingShapeAndNeverGrows)
{
    struct Case {
        QSize natural;
        QSize bound;
        QSize expected;
    };
    const Case cases[] = {
        {{1920, 1080}, {640, 0}, {640, 360}},
        {{1920, 1080}, {0, 540}, {960, 540}},
        {{600, 900}, {300, 300}, {200, 300}},
        {{320, 200}, {640, 0}, {320, 200}},
        {{320, 200}, {}, {320, 200}},
        {{3, 1000}, {1, 0}, {1, 333}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodedSize(c.natural, c.bound), c.expected) << c.natural.width() << "x" << c.natural.height();
    EXPECT_TRUE(decodeImage("not an image", {}).isNull());
}

TEST(ImageDecoding, CoverFitReachesEveryBoundSideKeepingShapeAndNeverGrows)
{
    struct Case {
        QSize natural;
        QSize bound;
        QSize expected;
    };
    const Case cases[] = {
        // A 2:3 capsule into a 2:3 tile: exactly the tile.
        {{600, 900}, {280, 420}, {280, 420}},
        {{600, 900}, {267, 401}, {267, 401}},
        // A wide header into a 2:3 tile: the tile's height, the width in proportion.
        {{1920, 1080}, {320, 480}, {853, 480}},
        // A tall picture: the tile's width.
        {{300, 1200}, {200, 300}, {200, 800}},
        // Never grown, whichever side would need it.
        {{460, 215}, {280, 420}, {460, 215}},
        {{600, 900}, {1200, 1800}, {600, 900}},
        // A free side leaves the other to decide; no bound keeps the image's own size.
        {{600, 900}, {100, 0}, {100, 150}},
        {{600, 900}, {0, 300}, {200, 300}},
        {{600, 900}, {}, {600, 900}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodedSize(c.natural, c.bound, DecodeFit::cover), c.expected)
            << c.natural.width() << "x" << c.natural.height() << " to " << c.bound.width() << "x" << c.bound.height();
}

TEST(AssetFiles, ResolveKeysBesideTheProgramAndRefuseEscapes)
{
    EXPECT_EQ(assetFilePath(QStringLiteral("assets/textures/grain-soft.png"), QStringLiteral("/opt/k")),
              QStringLiteral("/opt/k/assets/textures/grain-soft.png"));
    for (const char* key : {"", "/etc/passwd", "assets/../secret", "assets//x", "./assets/x", "assets\\..\\x"})
        EXPECT_TRUE(assetFilePath(QString::fromLatin1(key), QStringLiteral("/opt/k")).isEmpty()) << key;
    EXPECT_EQ(assetUrl(QStringLiteral("assets/textures/grain-light.png")).toString(),
              QStringLiteral("asset:assets/textures/grain-light.png"));
}
