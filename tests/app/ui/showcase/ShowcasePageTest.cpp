/*
 * Tests the showcase page against a container whose providers are all replaced: a fixed platinum
 * list, store items with per-app capsule URLs, a cover loader that fails for app 13, counted
 * images, and a fake collage renderer. The fake renderer records what it was given in a RenderLog
 * that the fixture owns. A test can hold the render at a promise gate or make it throw, so the
 * page can be checked while it is busy, after a failure, or after it is gone. The checks cover the
 * button state, the cover holders kept in the container, the live image count, the logged errors
 * and the result dialog with its save toast.
 */
#include "LiveImages.h"
#include "ShowcasePageHolders.h"

#include "app/core/AppLog.h"
#include "app/steam/online/StoreItemProviders.h"
#include "app/sync/follow/AccountPrivate.h"
#include "app/sync/library/LibraryHolders.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/ButtonAction.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/StatusToast.h"
#include "app/ui/kit/ToastLayer.h"
#include "app/ui/showcase/ShowcaseCollage.h"
#include "app/ui/showcase/ShowcasePage.h"
#include "app/ui/showcase/ShowcaseRendering.h"
#include "app/ui/showcase/ShowcaseResultDialog.h"
#include "app/ui/showcase/ShowcaseText.h"
#include "app/ui/showcase/UiImages.h"
#include "engine/state/Container.h"
#include "tests/support/Await.h"
#include "tests/support/FakeStandardDirs.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrovin;

namespace {

// Sets only the id and name; the page under test reads nothing else from a game here.
OwnedGame game(int appId, const QString& name)
{
    OwnedGame g;
    g.appid = appId;
    g.name = name;
    return g;
}

// What the fake renderer saw, and the gate it waits on.
struct RenderLog {
    // Counts entries into the renderer, so a second showcase started while one is busy would show
    // as 2.
    int calls = 0;
    // One entry per tile, in tile order: true when the cover loaded, false when the tile was sent
    // without an image.
    QList<bool> tilesWithImage;
    QStringList names;
    // When set, the render throws after any gate, which drives the page's failure path.
    bool fail = false;
    // When present, the render waits until the test finishes this promise, so the page can be
    // inspected mid-creation.
    std::shared_ptr<QPromise<void>> gate;
};

// fakeRender is handed over as a plain function with no captures, so it reaches the fixture's log
// through this pointer; SetUp sets it and TearDown clears it.
RenderLog* renders = nullptr;

// Records the tiles, drops the inputs, waits on the gate if there is one, then throws or returns a
// small PNG.
QCoro::Task<QByteArray> fakeRender(CollageInputs inputs)
{
    ++renders->calls;
    for (const ShowcaseTile& tile : inputs.tiles) {
        renders->tilesWithImage << tile.image.has_value();
        renders->names << tile.name;
    }
    inputs = {}; // the images go now, as they would in the worker
    if (renders->gate)
        co_await renders->gate->future();
    if (renders->fail)
        throw std::runtime_error("render failed");
    // 16 by 9 to match the collage's shape; the dialog test's green centre pixel comes from this
    // fill.
    QImage tiny(16, 9, QImage::Format_ARGB32);
    tiny.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    tiny.save(&buffer, "PNG");
    co_return bytes;
}

class ShowcasePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Points the global log at this fixture's RenderLog and registers a capturing sink, so
        // that error lines can be read back.
        renders = &m_renders;
        sink = std::make_shared<CapturingLogSink>();
        registration = std::make_unique<LogSinkRegistration>(sink);
    }
    void TearDown() override
    {
        // The page was built on the container, so the page is destroyed first; then the result
        // dialogs the tests opened are deleted so that none outlive the fixture.
        page.reset();
        container.reset();
        renders = nullptr;
        for (ShowcaseResultDialog* dialog : test::shownShowcaseResults())
            delete dialog;
    }

    void makePage(QList<OwnedGame> games)
    {
        // Only the providers the page reaches are overridden: owned games come from the given
        // list, the library is empty, the account is not private, and rendering goes to
        // fakeRender.
        container = std::make_unique<Container>(
            Overrides()
                .add(platinumGamesProvider, AsyncProvider<QList<OwnedGame>>([games](Ref) -> QCoro::Task<QList<OwnedGame>> {
                         co_return games;
                     }))
                .add(libraryGamesProvider, AsyncProvider<QList<OwnedGame>>([](Ref) -> QCoro::Task<QList<OwnedGame>> {
                         co_return QList<OwnedGame>{};
                     }))
                .add(accountPrivateProvider, ValueProvider<bool>([](Ref) { return false; }))
                .addFamily(storeItemProvider,
                           AsyncFamily<std::optional<StoreItem>>([](Ref, int appId) -> QCoro::Task<std::optional<StoreItem>> {
                               StoreItem item;
                               item.appId = appId;
                               // The URL carries the app id, so the image loader below can fail
                               // one game by looking at its URL alone.
                               item.capsuleUrl = QStringLiteral("https://cdn.test/%1.jpg").arg(appId);
                               co_return item;
                           }))
                .add(urlImageLoaderProvider, ValueProvider<UrlImageLoader>([](Ref) -> UrlImageLoader {
                         return [](QString url, QSize) -> QCoro::Task<QImage> {
                             // Only app 13's cover throws; every other cover and the grain are
                             // counted images, so test::liveImages shows whether any image is
                             // still held.
                             if (url.contains(QStringLiteral("/13.")))
                                 throw std::runtime_error("no such cover");
                             co_return test::countedImage(Qt::yellow);
                         };
                     }))
                .add(grainTextureLoaderProvider, ValueProvider<GrainTextureLoader>([](Ref) -> GrainTextureLoader {
                         return [](bool) -> QCoro::Task<std::optional<QImage>> { co_return test::countedImage(Qt::gray, 8, 8); };
                     }))
                .add(collageRendererProvider, ValueProvider<CollageRenderer>([](Ref) -> CollageRenderer { return fakeRender; })));
        // Kept for coverHolderExists, which needs the list's size to rebuild the tile size.
        gameCount = int(games.size());
        page = std::make_unique<ShowcasePage>(*container);
        page->resize(900, 800);
        page->show();
        // Waits until the platinum list has reached the page; for an empty list this holds at
        // once.
        test::spinUntil([&] { return page->games().size() == games.size(); });
    }
    void press() { QTest::mouseClick(page->createButton()->button(), Qt::LeftButton); }
    // The page's covers are held per tile size: the FHD tile of the page's list.
    bool coverHolderExists(int appId) const
    {
        // This has to compute the same key that the page uses. The mid-render check in the cover
        // test finds the holder, which shows the key matches, so its later false results mean the
        // holder was released.
        const QSize tilePixels = collageTilePixels(ShowcaseSize::fhd, platinumCountText(gameCount).toUpper(), gameCount);
        return container->exists(showcaseCoverImageProvider(appId, tilePixels));
    }

    RenderLog m_renders;
    int gameCount = 0;
    std::shared_ptr<CapturingLogSink> sink;
    std::unique_ptr<LogSinkRegistration> registration;
    test::FakeStandardDirs dirs;
    std::unique_ptr<Container> container;
    std::unique_ptr<ShowcasePage> page;
};

} // namespace

TEST_F(ShowcasePageTest, EmptyListKeepsTheButtonEnabledAndDoesNothing)
{
    makePage({});
    // An empty list does not disable the button; pressing it must simply do nothing.
    EXPECT_TRUE(page->createButton()->button()->isEnabled());
    press();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_renders.calls, 0);
    EXPECT_FALSE(page->state().creating);
}

TEST_F(ShowcasePageTest, FailingCoverBecomesAPlaceholderAndEverythingIsLetGo)
{
    makePage({game(11, "Alpha"), game(13, "Broken"), game(17, "Gamma")});
    // Started but not finished, so the render stops at the gate and the busy state can be checked.
    m_renders.gate = std::make_shared<QPromise<void>>();
    m_renders.gate->start();
    press();
    ASSERT_TRUE(test::spinUntil([&] { return m_renders.calls == 1; }));
    EXPECT_TRUE(page->state().creating);
    EXPECT_TRUE(coverHolderExists(11));
    EXPECT_TRUE(page->createButton()->isBusy());
    EXPECT_FALSE(page->createButton()->button()->isEnabled());
    // A second press while busy starts nothing.
    runButtonAction(QStringLiteral("showcase"), ShowcasePage::createShowcase(QPointer(page.get()), page->games()));
    m_renders.gate->finish();
    ASSERT_TRUE(test::spinUntil([&] { return !test::shownShowcaseResults().isEmpty(); }));
    // One call proves the second run under the same "showcase" key was refused.
    EXPECT_EQ(m_renders.calls, 1);
    // App 13's cover threw, yet its tile is still sent, without an image but with its name and in
    // its place.
    EXPECT_EQ(m_renders.tilesWithImage, (QList<bool>{true, false, true}));
    EXPECT_EQ(m_renders.names, (QStringList{"Alpha", "Broken", "Gamma"}));
    EXPECT_FALSE(page->state().creating);
    EXPECT_FALSE(coverHolderExists(11));
    EXPECT_FALSE(coverHolderExists(13));
    EXPECT_FALSE(coverHolderExists(17));
    // Every counted image, the covers and the grain, has been let go by the time the dialog shows.
    EXPECT_EQ(test::liveImages.load(), 0);
    QTest::mouseClick(test::shownShowcaseResults().first()->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(test::spinUntil([&] { return test::shownShowcaseResults().isEmpty(); }));
}

TEST_F(ShowcasePageTest, FailingRenderReenablesTheButtonLogsOnceAndOpensNoDialog)
{
    makePage({game(11, "Alpha")});
    m_renders.fail = true;
    press();
    // Waits on the log because no dialog will appear to wait for.
    ASSERT_TRUE(test::spinUntil([&] { return !sink->messages(LogLevel::error).isEmpty(); }));
    // Exactly one error line, so the failure is reported once and not again by the page.
    EXPECT_EQ(sink->messages(LogLevel::error), QStringList{"[showcase] action failed"});
    EXPECT_FALSE(page->state().creating);
    EXPECT_TRUE(page->createButton()->button()->isEnabled());
    EXPECT_TRUE(test::shownShowcaseResults().isEmpty());
    EXPECT_FALSE(coverHolderExists(11));
    EXPECT_EQ(test::liveImages.load(), 0);
}

TEST_F(ShowcasePageTest, PageGoneMidRenderOpensNoDialog)
{
    makePage({game(11, "Alpha")});
    m_renders.gate = std::make_shared<QPromise<void>>();
    m_renders.gate->start();
    press();
    ASSERT_TRUE(test::spinUntil([&] { return m_renders.calls == 1; }));
    // Destroys the page while its render still waits at the gate.
    page.reset();
    m_renders.gate->finish();
    // Several rounds of events let the resumed render and everything after it run to the end.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(test::shownShowcaseResults().isEmpty());
    EXPECT_FALSE(coverHolderExists(11));
    // A page that vanished ends the action quietly, with no error logged.
    EXPECT_TRUE(sink->messages(LogLevel::error).isEmpty());
}

TEST_F(ShowcasePageTest, DialogOpensAtItsFullSizeAndSavingToastsOnThePage)
{
    makePage({game(11, "Alpha")});
    // As in the app: the toast area belongs to the root inside the host's window, and
    // the dialog is a window of its own. The window is smaller than two thirds of the
    // offscreen screen, which would cap the dialog first.
    QWidget window;
    window.resize(640, 500);
    auto* root = new QWidget(&window);
    AppTheme theme(buildLightTheme());
    theme.attachTo(root);
    auto* toasts = new ToastLayer(root);
    page->setParent(root);
    window.show();
    // The page becomes a child of root and so of window, which deletes its children when it leaves
    // scope, while the unique_ptr also owns the page. This guard is made after window and
    // destroyed before it, so it takes the page back out first.
    const auto giveBack = qScopeGuard([&] { page->setParent(nullptr); });
    // Gives the save a downloads folder under the fake root; its file count is checked at the end.
    dirs.setDownloads(dirs.rootPath() + QStringLiteral("/Downloads"));
    press();
    ASSERT_TRUE(test::spinUntil([&] { return !test::shownShowcaseResults().isEmpty(); }));
    ShowcaseResultDialog* dialog = test::shownShowcaseResults().first();
    // 70 % of the 640 wide window less the dialog's margins, in the collage's shape.
    QWidget* picture = dialog->pictureView();
    // 640 × 0.7 = 448, less 48 of margins, gives 400 wide and 400 × 9 / 16 = 225 high, each within
    // 2 pixels.
    EXPECT_NEAR(picture->width(), 448 - 48, 2);
    EXPECT_NEAR(picture->height(), picture->width() * 9 / 16, 2);
    const QImage shown = picture->grab().toImage();
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::green));
    // The dialog takes the page's theme, not the dark one of a window without a theme.
    const QImage whole = dialog->grab().toImage();
    // One pixel in from the edge shows the surface of the page's light theme, and the edge itself
    // shows its border.
    EXPECT_EQ(whole.pixelColor(4, whole.height() / 2), theme.palette().surface);
    EXPECT_EQ(whole.pixelColor(0, whole.height() / 2), theme.palette().border);

    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil([&] { return !toasts->toasts().empty(); }));
    EXPECT_EQ(toasts->toasts().front()->tone(), StatusTone::success);
    EXPECT_TRUE(toasts->toasts().front()->message().startsWith(QStringLiteral("Saved to ")));
    // Exactly one file lands in the downloads folder.
    EXPECT_EQ(QDir(dirs.downloadsPath()).entryList(QDir::Files).size(), 1);
    // Saving leaves the dialog open.
    EXPECT_TRUE(dialog->isVisible());
}
