/*
 * Checks the assets shipped in the folder next to the program. The four font files load and
 * register families that paragraph fonts resolve to at weights 300 and 400. A missing folder
 * yields no families. Each grain texture is faint and not flat.
 */
#include "engine/canvas/AssetFonts.h"
#include "engine/canvas/Paragraph.h"
#include "engine/images/AssetFiles.h"

#include <QDir>
#include <QFontInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace kestrovin;

TEST(AssetFonts, LoadFromBesideTheProgramAndAnswerTheAppsFamilyNames)
{
    const QStringList files = QDir(assetsFolder() + QStringLiteral("/fonts")).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{"NotoSans-Light.ttf", "NotoSans-Regular.ttf", "NotoSansMono-Light.ttf",
                                  "NotoSansMono-Regular.ttf"}));
    // Only membership is checked, since the returned list may hold more names than these two.
    const QStringList families = loadAssetFonts();
    EXPECT_TRUE(families.contains(QStringLiteral("Noto Sans"))) << families.join(", ").toStdString();
    EXPECT_TRUE(families.contains(QStringLiteral("Noto Sans Mono"))) << families.join(", ").toStdString();

    struct Case {
        const char* asked;
        const char* resolved;
        int weight;
    };
    // The asked names lack the space of the registered family; QFontInfo reports the font actually
    // matched, so a fallback family or a wrong weight fails here.
    for (const Case c : {Case{"NotoSans", "Noto Sans", 300}, Case{"NotoSans", "Noto Sans", 400},
                         Case{"NotoSansMono", "Noto Sans Mono", 300}, Case{"NotoSansMono", "Noto Sans Mono", 400}}) {
        ParagraphStyle style;
        style.family = QString::fromLatin1(c.asked);
        style.weight = c.weight;
        const QFontInfo info(paragraphFont(style));
        EXPECT_EQ(info.family(), QString::fromLatin1(c.resolved)) << c.asked << " " << c.weight;
        EXPECT_EQ(info.weight(), c.weight) << c.asked;
    }
    // A folder that does not exist gives an empty list instead of an error.
    EXPECT_TRUE(loadAssetFonts(QStringLiteral("/nonexistent-folder")).isEmpty());
}

TEST(AssetTextures, GrainTexturesArePaleSpecksBesideTheProgram)
{
    for (const char* key : {"assets/textures/grain-soft.png", "assets/textures/grain-light.png"}) {
        const QImage texture(assetFilePath(QString::fromLatin1(key)));
        ASSERT_FALSE(texture.isNull()) << key;
        EXPECT_TRUE(texture.hasAlphaChannel()) << key;
        int strongest = 0;
        int weakest = 255;
        // Converting to ARGB32 lets qAlpha read straight alpha whatever format the file was stored
        // in.
        const QImage plain = texture.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                strongest = std::max(strongest, qAlpha(plain.pixel(x, y)));
                weakest = std::min(weakest, qAlpha(plain.pixel(x, y)));
            }
        }
        EXPECT_LE(strongest, 26) << key; // faint enough to double in the dark theme
        // A strongest alpha above the weakest shows the texture varies and is not a flat tint.
        EXPECT_GT(strongest, weakest) << key;
    }
}
