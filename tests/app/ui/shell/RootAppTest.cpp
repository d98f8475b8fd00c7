/*
 * Tests RootApp theming and the Linux system appearance reader. A fixture builds a shown RootApp
 * over a Container, with a FakeSystemAppearance it keeps a raw pointer to, and changes the theme
 * mode through the settings notifier. The root tests check painted pixels, palettes and cursors
 * after draining events. The SystemAppearanceLinux tests swap the QApplication palette, and they
 * restore the original at the end so later tests see it again.
 */
#include "tests/app/ui/kit/PixelProbe.h"

#include "app/core/SettingsNotifier.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/shell/RootApp.h"
#include "app/ui/kit/TexturedPanel.h"
#include "engine/platform/ProgramPalette.h"
#include "engine/platform/SystemAppearanceLinux.h"
#include "engine/state/Container.h"
#include "tests/support/Await.h"
#include "tests/support/FakeSystemAppearance.h"

#include <QApplication>
#include <QFuture>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kestrovin {
namespace {

using test::FakeSystemAppearance;
using test::pixelOf;

// An invisible grain that decodes at once, so the root shows its plain colour.
class ClearGrain {
public:
    // Installs a texture loader that returns a ready 4x4 transparent image, so the grain draws
    // nothing and the root's plain colour shows at sampled pixels.
    ClearGrain()
    {
        m_previous = TexturedPanel::installTextureLoader([](const QString&) {
            QImage clear(4, 4, QImage::Format_ARGB32);
            clear.fill(Qt::transparent);
            return QtFuture::makeReadyFuture(clear);
        });
    }
    // Puts back the loader that was active before, so the replacement lasts only as long as this
    // object.
    ~ClearGrain() { TexturedPanel::installTextureLoader(m_previous); }

private:
    // The loader that installTextureLoader returned, kept so the destructor can restore it.
    TexturedPanel::TextureLoader m_previous;
};

class RootAppTest : public ::testing::Test {
protected:
    // RootApp takes ownership of the appearance, so fake is a non-owning pointer that stays valid
    // while root lives. Draining events lets the first theme and paint settle before any pixel is
    // read.
    RootApp& makeRoot(bool systemDark)
    {
        auto appearance = std::make_unique<FakeSystemAppearance>(systemDark);
        fake = appearance.get();
        root = std::make_unique<RootApp>(container, std::move(appearance));
        root->resize(240, 160);
        root->show();
        test::drainEvents();
        return *root;
    }

    void setMode(ThemeMode mode)
    {
        // Awaits the settings write, then drains events so the rethemed root has painted before it
        // is checked.
        EXPECT_TRUE(test::await(container.notifier(settingsProvider).setThemeMode(mode)));
        test::drainEvents();
    }

    // Declared first so it is destroyed last: the root and the container go first, then the
    // previous loader is restored.
    ClearGrain grain;
    Container container;
    FakeSystemAppearance* fake = nullptr;
    // Declared after container, so the root is destroyed before the container it was built from.
    std::unique_ptr<RootApp> root;
};

TEST_F(RootAppTest, TheThemeModeSettingRethemesTheRootAtOnce)
{
    RootApp& app = makeRoot(true);
    setMode(ThemeMode::dark);
    EXPECT_EQ(pixelOf(app, 100, 80), QColor(0x2A2E34));
    EXPECT_EQ(app.windowTitle(), QStringLiteral("Kestrovin"));

    auto* content = new QWidget;
    app.setContent(content);
    // The spy is attached after the first mode is set, so it counts only the switch to light, and
    // that switch must emit once.
    QSignalSpy changes(app.theme(), &AppTheme::changed);
    setMode(ThemeMode::light);
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(pixelOf(app, 100, 80), QColor(0xDEE2E6));
    // The content widget set into the root takes the light palette in the same switch.
    EXPECT_EQ(paletteOf(content), lightPalette);
    // Stock widgets below the root get the theme's QPalette.
    EXPECT_EQ(content->palette().color(QPalette::Window), lightPalette.background);
    EXPECT_EQ(app.background()->assetPath(), QString::fromLatin1(TexturedPanel::lightGrainAsset));
}

TEST_F(RootAppTest, SystemModeFollowsTheSystemAppearanceWhileTheAppRuns)
{
    RootApp& app = makeRoot(false);
    EXPECT_EQ(app.themeMode(), ThemeMode::system);
    EXPECT_EQ(pixelOf(app, 10, 10), QColor(0xDEE2E6));
    // In system mode, a change of the fake appearance rethemes the root without any settings
    // write.
    fake->setDark(true);
    test::drainEvents();
    EXPECT_EQ(pixelOf(app, 10, 10), QColor(0x2A2E34));

    // A forced mode ignores the system.
    setMode(ThemeMode::light);
    // Flipping the system both ways while light is forced leaves the theme light.
    fake->setDark(false);
    fake->setDark(true);
    test::drainEvents();
    EXPECT_FALSE(app.theme()->isDark());
}

TEST_F(RootAppTest, StockButtonsBelowTheRootShowThePointingHandUnlessTheyNameACursor)
{
    RootApp& app = makeRoot(true);
    auto* content = new QWidget;
    auto* push = new QPushButton(QStringLiteral("Close"), content);
    auto* tool = new QToolButton(content);
    auto* own = new QPushButton(QStringLiteral("Drag"), content);
    // A button that sets its own cursor keeps it; only buttons without one get the pointing hand.
    own->setCursor(Qt::SizeAllCursor);
    app.setContent(content);
    test::drainEvents();
    // This button is not under the root, so it keeps the default arrow.
    QPushButton outside(QStringLiteral("Elsewhere"));
    outside.show();
    test::drainEvents();
    EXPECT_EQ(push->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(tool->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(own->cursor().shape(), Qt::SizeAllCursor);
    EXPECT_EQ(outside.cursor().shape(), Qt::ArrowCursor);
}

QPalette windowPalette(const QColor& window, const QColor& text)
{
    // Starts from the current application palette so only the window and window-text roles change.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    return palette;
}

TEST(SystemAppearanceLinuxTest, ReadsTheApplicationPaletteAtStartAndOnItsChangeUnlessOverridden)
{
    const QPalette original = QApplication::palette();
    QApplication::setPalette(windowPalette(QColor(0x20, 0x20, 0x20), Qt::white));

    // An empty override follows the application palette, while "light" forces light whatever that
    // palette is.
    SystemAppearanceLinux followed(QByteArray{});
    SystemAppearanceLinux forcedLight(QByteArray("light"));
    EXPECT_TRUE(followed.isDark());
    EXPECT_FALSE(forcedLight.isDark());

    QSignalSpy changes(&followed, &SystemAppearance::changed);
    QApplication::setPalette(windowPalette(QColor(0xF0, 0xF0, 0xF0), Qt::black));
    // The palette change emits changed once on the follower and turns it light; the forced
    // instance stays light.
    EXPECT_EQ(changes.size(), 1);
    EXPECT_FALSE(followed.isDark());
    EXPECT_FALSE(forcedLight.isDark());

    SystemAppearanceLinux forcedDark(QByteArray("dark"));
    EXPECT_TRUE(forcedDark.isDark());
    // An override word that is not recognised parses to no value.
    EXPECT_EQ(SystemAppearanceLinux::parseOverride("sepia"), std::nullopt);

    QApplication::setPalette(original);
}

TEST(SystemAppearanceLinuxTest, TheProgramsOwnPaletteIsNotTakenForTheDesktops)
{
    const QPalette original = QApplication::palette();
    QApplication::setPalette(windowPalette(QColor(0x20, 0x20, 0x20), Qt::white));
    SystemAppearanceLinux followed(QByteArray{});
    QSignalSpy changes(&followed, &SystemAppearance::changed);

    // The light theme in place of the dark desktop's palette, and its dark twin after it.
    for (const AppThemeData& theme : {buildLightTheme(), buildDarkTheme(), buildLightTheme()}) {
        ProgramPalette::install(theme.widgetPalette);
        EXPECT_TRUE(ProgramPalette::isInstalled());
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), theme.palette.background);
        // Although the application palette now carries the program's colours, the follower still
        // reads the desktop's dark palette and emits nothing.
        EXPECT_TRUE(followed.isDark());
    }
    EXPECT_EQ(changes.size(), 0);
    SystemAppearanceLinux startedLater(QByteArray{});
    // An appearance created while a program palette is installed also reads the desktop's palette,
    // not the installed one.
    EXPECT_TRUE(startedLater.isDark());

    // A new desktop palette is read again; given back, the desktop's palette is in place.
    QApplication::setPalette(windowPalette(QColor(0xF0, 0xF0, 0xF0), Qt::black));
    EXPECT_FALSE(followed.isDark());
    ProgramPalette::install(buildDarkTheme().widgetPalette);
    ProgramPalette::release();
    EXPECT_FALSE(ProgramPalette::isInstalled());
    // Releasing the program palette puts the last desktop palette back into the application.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_FALSE(followed.isDark());

    QApplication::setPalette(original);
}

} // namespace
} // namespace kestrovin
