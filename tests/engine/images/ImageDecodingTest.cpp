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

TEST(AssetFiles, ResolveKeysBesideTheProgramAndRefuseEscapes)
{
    EXPECT_EQ(assetFilePath(QStringLiteral("assets/textures/grain-soft.png"), QStringLiteral("/opt/k")),
              QStringLiteral("/opt/k/assets/textures/grain-soft.png"));
    for (const char* key : {"", "/etc/passwd", "assets/../secret", "assets//x", "./assets/x", "assets\\..\\x"})
        EXPECT_TRUE(assetFilePath(QString::fromLatin1(key), QStringLiteral("/opt/k")).isEmpty()) << key;
    EXPECT_EQ(assetUrl(QStringLiteral("assets/textures/grain-light.png")).toString(),
              QStringLiteral("asset:assets/textures/grain-light.png"));
}
