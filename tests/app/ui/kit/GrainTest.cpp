/*
 * Checks the grain fill, repaint decisions and the asynchronous texture loading of textured
 * panels. paintGrainFill and GrainPainter are exercised directly on small canvases, with a
 * two-texel texture whose alphas make each tile position identifiable. HeldLoads swaps in a
 * texture loader whose futures stay pending until the test completes them, in any order, and then
 * pumps the event loop so the panel can react. ThemedRoot gives panels a themed root, so each
 * panel test can check which grain asset is requested and how its texture and opacity follow the
 * theme.
 */
#include "PixelProbe.h"

#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/GrainPainter.h"
#include "app/ui/kit/TexturedPanel.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPromise>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kestrovin {
namespace {

using test::colorNear;
using test::pixelOf;

// White texels of alpha 77 (0.3) and 178 (0.7), side by side.
QImage twoTexelTexture()
{
    QImage texture(2, 1, QImage::Format_ARGB32);
    texture.setPixelColor(0, 0, QColor(255, 255, 255, 77));
    texture.setPixelColor(1, 0, QColor(255, 255, 255, 178));
    return texture;
}

// A 2×2 image filled with one colour; each load in the quick-flip test gets its own, so the result
// the panel keeps can be identified by cache key.
QImage solid(const QColor& color)
{
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// White over black at alpha a shows grey a.
QColor grey(int level)
{
    // Used as the expected colour on a black fill: a white texel of alpha a composited over black
    // lands on grey level a in every channel.
    return QColor(level, level, level);
}

TEST(GrainTest, TheTextureIsTiledFromTheOriginWithItsAlphaDoubledInTheDark)
{
    struct Case {
        qreal opacity;
        int first;
        int second;
    };
    // 0.3 paints at 0.6; 0.7 saturates at 1.0. As stored at opacity 1.
    for (const Case c : {Case{2.0, 154, 255}, Case{1.0, 77, 178}}) {
        SCOPED_TRACE(c.opacity);
        QImage canvas(5, 2, QImage::Format_ARGB32);
        // Red is never an expected result, so any pixel the fill fails to cover shows up as a
        // mismatch.
        canvas.fill(Qt::red);
        {
            QPainter painter(&canvas);
            // A 5-pixel-wide rect over a 2-pixel texture forces tiling: columns 0, 2 and 4 take
            // texel 0 and columns 1 and 3 take texel 1, which only holds if tiling starts at x =
            // 0.
            paintGrainFill(painter, QRectF(0, 0, 5, 2), Qt::black, twoTexelTexture(), c.opacity);
        }
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 5; ++x) {
                // Tolerance 2 absorbs alpha rounding; for example, at opacity 2.0, column 3 must
                // be grey 255 because 178 doubled would be 356 and clamps.
                EXPECT_TRUE(colorNear(canvas.pixelColor(x, y), grey(x % 2 == 0 ? c.first : c.second), 2))
                    << "at " << x << "," << y;
            }
        }
    }
}

TEST(GrainTest, WithoutATextureOnlyTheColourIsPainted)
{
    QImage canvas(3, 3, QImage::Format_ARGB32);
    canvas.fill(Qt::red);
    {
        QPainter painter(&canvas);
        // Opacity 2.0 is passed to show that the opacity has no effect when the texture is null.
        paintGrainFill(painter, QRectF(0, 0, 3, 3), QColor(0x2A2E34), QImage(), 2.0);
    }
    EXPECT_EQ(canvas.pixelColor(1, 1), QColor(0x2A2E34));
}

TEST(GrainTest, APainterAsksForARepaintOnlyWhenSomethingItPaintsChanged)
{
    const QImage texture = twoTexelTexture();
    const GrainPainter base(Qt::black, texture, 2.0);
    EXPECT_FALSE(GrainPainter(Qt::black, texture, 2.0).shouldRepaint(base));
    EXPECT_TRUE(GrainPainter(Qt::white, texture, 2.0).shouldRepaint(base));
    // A separately built texture with the same pixels still counts as a change, so the repaint
    // check does not compare pixel content.
    EXPECT_TRUE(GrainPainter(Qt::black, twoTexelTexture(), 2.0).shouldRepaint(base));
    EXPECT_TRUE(GrainPainter(Qt::black, texture, 1.0).shouldRepaint(base));
    EXPECT_TRUE(GrainPainter(Qt::black, QImage(), 2.0).shouldRepaint(base));
}

// Loads that finish only when the test says so.
class HeldLoads {
public:
    HeldLoads()
    {
        // The lambda captures this, so a HeldLoads must outlive every load call; each test
        // declares it first so that it is destroyed after the root and its panels.
        m_previous = TexturedPanel::installTextureLoader([this](const QString& path) {
            auto promise = std::make_shared<QPromise<QImage>>();
            // Starting the promise leaves its future running and unfinished until finish()
            // completes it.
            promise->start();
            m_loads.push_back({path, promise});
            return promise->future();
        });
    }
    // Reinstalls the loader that was active before this object was built, so later tests see the
    // normal loader.
    ~HeldLoads() { TexturedPanel::installTextureLoader(m_previous); }

    struct Load {
        QString path;
        std::shared_ptr<QPromise<QImage>> promise;
    };

    std::vector<Load>& loads() { return m_loads; }
    void finish(std::size_t index, const QImage& image)
    {
        // The result is added before finish(), so continuations watching the future see a value
        // when it completes.
        m_loads[index].promise->addResult(image);
        m_loads[index].promise->finish();
        // Dropping the test's promise means the stored result lives on only if some future still
        // holds it, which the disposed-panel test relies on.
        m_loads[index].promise.reset();
        // Several passes let queued continuations, and anything they post in turn, run before the
        // test inspects the panel.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

private:
    TexturedPanel::TextureLoader m_previous;
    std::vector<Load> m_loads;
};

class ThemedRoot {
public:
    // The theme is attached once all members exist; children added later, or moved under root,
    // resolve their palette through it.
    explicit ThemedRoot(AppThemeData data)
        : theme(std::move(data))
    {
        theme.attachTo(&root);
        root.resize(40, 20);
    }
    QWidget root;
    AppTheme theme;
};

TEST(GrainTest, APanelIsFlatUntilItsTextureIsDecodedThenGrainedAtTheSameSize)
{
    HeldLoads loads;
    ThemedRoot themed(buildDarkTheme());
    auto* panel = new TexturedPanel(&AppPalette::background, &themed.root);
    panel->resize(40, 20);
    themed.root.show();
    // Showing the root triggers exactly one load, and until it finishes the panel must paint the
    // plain background.
    ASSERT_EQ(loads.loads().size(), 1u);
    EXPECT_EQ(loads.loads()[0].path, QString::fromLatin1(TexturedPanel::darkGrainAsset));
    EXPECT_EQ(pixelOf(*panel, 0, 0), darkPalette.background);

    loads.finish(0, twoTexelTexture());
    // The texture's own 2×1 size must not resize the panel.
    EXPECT_EQ(panel->size(), QSize(40, 20));
    // Doubled white at 0.6 over the background.
    const QColor bg = darkPalette.background;
    // Source-over of white at alpha a: for example, a background channel of 42 at 154/255 gives 42
    // + 213 × 0.604 ≈ 170.6, which rounds to 171.
    const auto over = [](int base, qreal alpha) { return int(std::lround(base + (255 - base) * alpha)); };
    EXPECT_TRUE(colorNear(pixelOf(*panel, 2, 0), QColor(over(bg.red(), 154 / 255.0), over(bg.green(), 154 / 255.0),
                                                        over(bg.blue(), 154 / 255.0)), 2));
    // Odd columns take the 178 texel, which doubled saturates to opaque white whatever the
    // background.
    EXPECT_TRUE(colorNear(pixelOf(*panel, 3, 0), Qt::white, 1));
}

TEST(GrainTest, APanelDisposedWhileItsTextureLoadsHoldsNoImage)
{
    HeldLoads loads;
    ThemedRoot themed(buildDarkTheme());
    auto* panel = new TexturedPanel(&AppPalette::background, &themed.root);
    themed.root.show();
    ASSERT_EQ(loads.loads().size(), 1u);
    // The panel goes away while its load is still pending, and the load is completed afterwards.
    delete panel;

    QImage decoded = twoTexelTexture();
    loads.finish(0, decoded);
    // isDetached means no other QImage shares this data, so neither the deleted panel nor the
    // finished load kept a copy.
    EXPECT_TRUE(decoded.isDetached());
}

TEST(GrainTest, QuickThemeFlipsWithLoadsFinishingInReverseEndOnTheCurrentTexture)
{
    HeldLoads loads;
    ThemedRoot themed(buildDarkTheme());
    auto* panel = new TexturedPanel(&AppPalette::background, &themed.root);
    themed.root.show();
    // Two flips in a row give three pending loads: the initial dark one, then light, then dark
    // again.
    themed.theme.setData(buildLightTheme());
    themed.theme.setData(buildDarkTheme());
    ASSERT_EQ(loads.loads().size(), 3u);
    EXPECT_EQ(loads.loads()[1].path, QString::fromLatin1(TexturedPanel::lightGrainAsset));
    EXPECT_EQ(loads.loads()[2].path, QString::fromLatin1(TexturedPanel::darkGrainAsset));

    const QImage newestDark = solid(QColor(255, 0, 0, 10));
    // Loads are completed newest first; the two older results arrive later and must not replace
    // the newest texture.
    loads.finish(2, newestDark);
    loads.finish(1, solid(QColor(0, 255, 0, 10)));
    loads.finish(0, solid(QColor(0, 0, 255, 10)));

    EXPECT_EQ(panel->assetPath(), QString::fromLatin1(TexturedPanel::darkGrainAsset));
    // The cache key identifies the exact image from load 2, not merely an equal one.
    EXPECT_EQ(panel->texture().cacheKey(), newestDark.cacheKey());
    // 2.0 is the doubled opacity used for the dark grain, as in the first test.
    EXPECT_EQ(panel->grainPainter().textureOpacity(), 2.0);
}

TEST(GrainTest, ALightThemePanelLoadsTheLightGrainAndPaintsItAsStored)
{
    HeldLoads loads;
    ThemedRoot themed(buildLightTheme());
    // Made outside the root and moved under it later, as a page is.
    auto* panel = new TexturedPanel(&AppPalette::surfaceMuted);
    // With no themed root above it, the panel resolves the dark palette.
    EXPECT_EQ(panel->grainPainter().color(), darkPalette.surfaceMuted);
    panel->setParent(&themed.root);
    panel->resize(40, 20);
    themed.root.show();
    ASSERT_EQ(loads.loads().size(), 1u);
    EXPECT_EQ(loads.loads()[0].path, QString::fromLatin1(TexturedPanel::lightGrainAsset));
    loads.finish(0, twoTexelTexture());
    // The light grain is painted at opacity 1.0, as stored, unlike the doubled dark one.
    EXPECT_EQ(panel->grainPainter().textureOpacity(), 1.0);
    EXPECT_EQ(panel->grainPainter().color(), lightPalette.surfaceMuted);
}

} // namespace
} // namespace kestrovin
