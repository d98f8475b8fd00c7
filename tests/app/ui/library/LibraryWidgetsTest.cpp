/*
 * Exercises the library page and its widgets on a LibraryUiRig: page states, the header count and
 * chips, search and filter, the virtual grid and its batched store requests, hover and click, card
 * details and badges, the image fallback chain, cover fades and decoding again after a resize.
 * Tests set state through the rig's fields, promises and container notifiers. They then spin or
 * settle the event loop until the widgets follow, and judge drawing by grabbing pixels and
 * comparing them within a colour tolerance.
 */
#include "app/core/SettingsNotifier.h"
#include "app/sync/follow/FocusHolders.h"
#include "app/ui/library/ContentBadge.h"
#include "app/ui/library/CardProgressTexts.h"
#include "app/ui/library/FileCoverImage.h"
#include "app/ui/library/GameImages.h"
#include "app/ui/library/LibraryBody.h"
#include "app/ui/library/LibraryCard.h"
#include "app/ui/library/LibraryCardCover.h"
#include "app/ui/library/LibraryCardDetails.h"
#include "app/ui/library/LibraryFilterChips.h"
#include "app/ui/library/LibraryGrid.h"
#include "app/ui/library/LibraryHeader.h"
#include "app/ui/library/LibraryMessage.h"
#include "app/ui/library/LibraryNavigation.h"
#include "app/ui/library/LibraryPage.h"
#include "app/ui/library/LibrarySearchQuery.h"
#include "app/ui/library/LinkSteamAccountNotice.h"
#include "app/ui/library/RetryingNetworkImage.h"
#include "app/ui/kit/AppPalette.h"
#include "app/ui/kit/ChoiceGroup.h"
#include "app/ui/kit/PlayingNowBadge.h"
#include "engine/async/ClockOverride.h"
#include "engine/async/VirtualClock.h"
#include "engine/http/HttpFailure.h"
#include "tests/app/ui/library/LibraryUiRig.h"
#include "tests/support/Await.h"

#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

// Compares red, green and blue each within the tolerance and ignores alpha, e.g. (200,40,40) and
// (180,60,30) are near at 24.
bool near(QColor a, QColor b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

struct PageTest : ::testing::Test {
    LibraryUiRig rig;

    // The page is shown and sized so that layout and painting really happen before the test reads
    // it.
    std::unique_ptr<LibraryPage> openPage(QSize size = QSize(1200, 800))
    {
        auto page = std::make_unique<LibraryPage>(*rig.container);
        page->resize(size);
        page->show();
        settle();
        return page;
    }

    // Five passes let work that re-queues itself a few times finish; settle does not wait for
    // timers.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace

// Each block owns its own rig, so each page sees its own account and list state.
TEST_F(PageTest, NoticeLoadingFailureAndList)
{
    {
        // Account id cleared: the notice wins over the list.
        rig.steamId.clear();
        rig.showGames({libraryGame(1)});
        auto page = openPage();
        EXPECT_EQ(page->state(), LibraryPageState::linkAccount);
        EXPECT_NE(qobject_cast<LinkSteamAccountNotice*>(page->current()), nullptr);
    }
    {
        // The promise is never finished here, so the page stays loading; the rig's destructor
        // finishes it afterwards.
        LibraryUiRig loading;
        LibraryPage page(*loading.container);
        PageTest::settle();
        EXPECT_EQ(page.state(), LibraryPageState::loading);
    }
    {
        LibraryUiRig failing;
        // A connection error becomes the reach-the-server message, shown with an inset of 32.
        failing.games->setException(std::make_exception_ptr(
            HttpFailure(HttpFailureKind::connectionError, HttpRequest(), std::nullopt, QStringLiteral("down"))));
        failing.games->finish();
        LibraryPage page(*failing.container);
        ASSERT_TRUE(spinUntil([&] { return page.state() == LibraryPageState::failed; }));
        EXPECT_EQ(page.failure()->text(), "Couldn't reach Steam. Check your connection and try again.");
        EXPECT_EQ(page.failure()->inset(), 32);
    }
}

// The count is always taken from the whole list; the chips and the grid appear only when there is
// at least one game.
TEST_F(PageTest, HeaderCountsTheWholeListAndShowsChipsOnlyForGames)
{
    struct Row {
        QList<OwnedGame> games;
        QString count;
        bool chips;
        LibraryBodyContent::Kind body;
    };
    const Row rows[] = {
        {{}, "0 GAMES", false, LibraryBodyContent::Kind::message},
        {{libraryGame(1)}, "1 GAME", true, LibraryBodyContent::Kind::grid},
        {manyGames(3), "3 GAMES", true, LibraryBodyContent::Kind::grid},
    };
    for (const Row& row : rows) {
        LibraryUiRig each;
        each.showGames(row.games);
        LibraryPage page(*each.container);
        page.resize(1000, 700);
        page.show();
        ASSERT_TRUE(spinUntil([&] { return page.state() == LibraryPageState::list; }));
        EXPECT_EQ(page.header()->countText(), row.count);
        EXPECT_EQ(page.header()->chips()->isVisible(), row.chips);
        EXPECT_EQ(page.body()->content().kind, row.body);
    }
}

TEST_F(PageTest, SearchAndFilterNarrowTheGridAndAShownListStaysWhileReloading)
{
    // Game 2 at 10 of 10 is the only complete one, so only it survives the completed-only filter.
    rig.progress[2] = GameProgress{false, 10, 10};
    rig.showGames({libraryGame(1, "The LANTERN Vale"), libraryGame(2, "Ashfall"), libraryGame(3, "Lantern Two")});
    auto page = openPage();
    ASSERT_TRUE(spinUntil([&] { return page->state() == LibraryPageState::list; }));

    // " lantern " keeps games 1 and 3, while the header still counts all 3.
    rig.container->notifier(librarySearchQueryProvider).setQuery(QStringLiteral(" lantern "));
    ASSERT_TRUE(spinUntil([&] { return page->body()->grid()->games().size() == 2; }));
    EXPECT_EQ(page->header()->countText(), "3 GAMES");

    rig.container->notifier(librarySearchQueryProvider).setQuery(QStringLiteral("zzz"));
    ASSERT_TRUE(spinUntil([&] { return page->body()->content().kind == LibraryBodyContent::Kind::message; }));
    EXPECT_EQ(page->body()->message()->text(), "No games match \"zzz\".");

    EXPECT_EQ(rig.container->notifier(librarySearchQueryProvider).clearLibrarySearch(), QString());
    // A chip saves the filter; the grid keeps only the complete game.
    QTest::mouseClick(page->header()->chips()->group()->chips()[2], Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return page->body()->grid()->games().size() == 1; }));
    EXPECT_EQ(rig.container->read(settingsProvider).libraryFilter, LibraryFilter::onlyCompleted);
    EXPECT_EQ(page->body()->grid()->games().first().appid, 2);

    // A reload keeps the shown list until the new one comes.
    rig.games = std::make_shared<QPromise<QList<OwnedGame>>>();
    rig.games->start();
    rig.container->invalidate(libraryGamesProvider);
    settle();
    EXPECT_EQ(page->state(), LibraryPageState::list);
    EXPECT_EQ(page->body()->grid()->games().size(), 1);
}

// Cards live only in the visible rows plus one row above (never below row 0) and one row below.
// Each card's app is asked of the store once, in requests of at most 50 ids.
TEST_F(PageTest, TheGridKeepsCardsOnlyForTheRowsAroundTheViewAndAsksTheStoreInFifties)
{
    rig.showGames(manyGames(5000));
    auto page = openPage(QSize(1200, 800));
    ASSERT_TRUE(spinUntil([&] { return page->state() == LibraryPageState::list; }));
    LibraryGrid* grid = page->body()->grid();
    const LibraryGridLayout& layout = grid->gridLayout();
    auto expectBand = [&] {
        const int top = grid->verticalScrollBar()->value();
        const auto [first, last] = layout.rowsIn(top, top + grid->viewport()->height(), 5000);
        const int firstRow = std::max(0, first - 1);
        const int lastRow = last + 1;
        EXPECT_EQ(grid->cardRows(), std::make_pair(firstRow, lastRow));
        std::set<int> expected;
        // Card indices run from the first column of firstRow to the last column of lastRow.
        for (int i = firstRow * layout.columns; i < (lastRow + 1) * layout.columns; ++i)
            expected.insert(grid->games()[i].appid);
        std::set<int> live;
        for (const auto& [appId, card] : grid->cards())
            live.insert(appId);
        EXPECT_EQ(live, expected);
        return expected;
    };
    std::set<int> cards = expectBand();
    // The first batch must arrive before scrolling, so the two bands' requests can be told apart.
    ASSERT_TRUE(rig.store.waitForRequests(1));
    settle();

    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() / 2);
    std::set<int> scrolled = expectBand();
    // The total ids asked must equal both bands' card counts, so no app is asked twice.
    ASSERT_TRUE(spinUntil([&] {
        int asked = 0;
        for (const QList<int>& ids : rig.storeRequests())
            asked += int(ids.size());
        return asked == int(cards.size() + scrolled.size());
    }));
    std::set<int> asked;
    for (const QList<int>& ids : rig.storeRequests()) {
        EXPECT_LE(ids.size(), 50);
        asked.insert(ids.begin(), ids.end());
    }
    cards.insert(scrolled.begin(), scrolled.end());
    EXPECT_EQ(asked, cards);
}

// At width 1000 there are 5 columns, so index 5 (Zeta) opens the second row.
TEST_F(PageTest, AHoveredCardStaysHoveredWhenGamesAboveItLeaveAndHoverScalesItsCover)
{
    rig.showGames({libraryGame(1, "Alpha"), libraryGame(2, "Beta"), libraryGame(3, "Gamma"), libraryGame(4, "Delta"),
                   libraryGame(5, "Epsilon"), libraryGame(6, "Zeta")});
    auto page = openPage(QSize(1000, 800));
    ASSERT_TRUE(spinUntil([&] { return page->state() == LibraryPageState::list; }));
    LibraryGrid* grid = page->body()->grid();
    settle();

    const QRectF tile = grid->tileInViewport(5); // Zeta, second row
    const QRectF cover = LibraryCard::coverRect(tile);
    // A point 1.5 px inside the cover's corner lies in the rounded-off area until the hover scale
    // pushes the cover over it.
    const QPoint corner = (cover.topLeft() + QPointF(1.5, 1.5)).toPoint();
    const QColor before = grid->viewport()->grab().toImage().pixelColor(corner);

    QTest::mouseMove(grid->viewport(), tile.center().toPoint());
    // Cards are keyed by app id, and 6 is Zeta.
    ASSERT_TRUE(grid->cards().at(6)->hovered());
    QTest::qWait(0);
    // After the 150 ms scale the cover reaches over its rounded corner.
    ASSERT_TRUE(spinUntil([&] { return !grid->cards().at(6)->isAnimating(); }));
    EXPECT_NEAR(grid->cards().at(6)->coverScale(), LibraryCard::hoverScale, 1e-9);
    EXPECT_FALSE(near(before, rig.images->color, 40));
    // The cover itself may still be on its way on a busy machine.
    EXPECT_TRUE(spinUntil([&] {
        return near(grid->viewport()->grab().toImage().pixelColor(corner), rig.images->color, 40);
    }));

    // "eta" keeps Beta and Zeta, so Zeta moves up to index 1 but its card keeps the hover.
    rig.container->notifier(librarySearchQueryProvider).setQuery(QStringLiteral("eta"));
    ASSERT_TRUE(spinUntil([&] { return grid->games().size() == 2; }));
    EXPECT_TRUE(grid->cards().at(6)->hovered());
}

TEST_F(PageTest, AClickFocusesTheGameAndOpensPlayingNow)
{
    std::vector<const QObject*> shown;
    // Records each playing-now request; the hook is reset at the end so that no later call reaches
    // this vector.
    setShowPlayingNow([&](const QObject* context) { shown.push_back(context); });
    rig.showGames(manyGames(3));
    auto page = openPage(QSize(1000, 800));
    ASSERT_TRUE(spinUntil([&] { return page->state() == LibraryPageState::list; }));
    LibraryGrid* grid = page->body()->grid();
    // Index 1 is app 1001, because manyGames starts at 1000.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->tileInViewport(1).center().toPoint());
    EXPECT_EQ(rig.container->read(focusedGameProvider), std::optional<int>(1001));
    EXPECT_EQ(shown.size(), 1u);
    setShowPlayingNow({});
}

TEST_F(PageTest, CardDetailsShowPercentBarAndBadge)
{
    // App 1 is complete (success bar), app 2 carries the first flag at 12 of 40 (accent bar) and
    // has a content entry, and app 3 has neither.
    rig.progress[1] = GameProgress{false, 40, 40};
    rig.progress[2] = GameProgress{true, 40, 12};
    rig.content[2] = ContentIndexEntry{2, "draft", "h", true, 0, 3};
    rig.showGames({libraryGame(1), libraryGame(2), libraryGame(3)});
    auto page = openPage(QSize(1000, 800));
    ASSERT_TRUE(spinUntil([&] { return page->state() == LibraryPageState::list; }));
    LibraryGrid* grid = page->body()->grid();
    ASSERT_TRUE(spinUntil([&] { return grid->cards().at(1)->complete() && grid->cards().at(2)->progress(); }));
    settle();
    const QImage shot = grid->viewport()->grab().toImage();
    const AppPalette& palette = darkPalette;
    for (const auto& [index, color] : {std::pair{0, palette.success}, std::pair{1, palette.accent}}) {
        const QRectF details = LibraryCard::detailsRect(grid->tileInViewport(index));
        // Samples the bar 3 px in and 46 px down the details area.
        const QPoint barStart(int(details.left() + 3), int(details.top() + 46));
        EXPECT_TRUE(near(shot.pixelColor(barStart), color)) << index;
    }
    // With icon set, this points at the count icon's centre; otherwise at 5,7 px into the count
    // row, over the count text.
    auto tipAt = [&](int index, bool icon) {
        const QRectF tile = grid->tileInViewport(index);
        const QRectF row = LibraryCardDetails::countRowRect(LibraryCard::detailsRect(tile));
        const QPointF point = icon ? CardProgressCount::iconRect(row).center() : row.topLeft() + QPointF(5, 7);
        return grid->cards().at(grid->games()[index].appid)->toolTipAt(point, tile);
    };
    EXPECT_EQ(tipAt(0, true), allUnlockedTooltip);
    EXPECT_EQ(tipAt(1, true), hintsAvailableTooltip);
    EXPECT_EQ(tipAt(1, false), approximateCountTooltip);
    EXPECT_EQ(tipAt(2, true), QString());
}

// From the rows: entry 1 gives the hints tooltip in the warning colour, entry 2 the tags tooltip
// in muted text, and an app with no entry gives an empty tooltip and a 0 × 0 badge.
TEST_F(PageTest, ContentBadgeShowsHintsTagsOrNothing)
{
    rig.content[1] = ContentIndexEntry{1, "draft", "h", true, 0, 3};
    rig.content[2] = ContentIndexEntry{2, "draft", "h", false, 1, 0};
    struct Row {
        int appId;
        QString tooltip;
        QColor color;
    };
    for (const Row& row : {Row{1, hintsAvailableTooltip, darkPalette.warning}, Row{2, tagsAvailableTooltip, darkPalette.textMuted},
                           Row{3, QString(), QColor()}}) {
        ContentBadge badge(*rig.container, row.appId, false);
        EXPECT_EQ(badge.toolTip(), row.tooltip);
        if (row.tooltip.isEmpty()) {
            EXPECT_EQ(badge.sizeHint(), QSize(0, 0));
            continue;
        }
        badge.resize(badge.sizeHint());
        const QImage shot = badge.grab().toImage();
        bool found = false;
        // The badge is found by any mostly opaque pixel near the expected colour.
        for (int y = 0; y < shot.height() && !found; ++y)
            for (int x = 0; x < shot.width() && !found; ++x)
                found = shot.pixelColor(x, y).alpha() > 200 && near(shot.pixelColor(x, y), row.color, 30);
        EXPECT_TRUE(found) << row.appId;
    }
}

// The store item's capsule is a file that does not exist and its hero URL holds "fail", which
// SolidImageLoader refuses; the header URL loads. The cover should show the file image with the
// header as its fallback. The hero should fail over to the library hero file, which also does not
// exist, and from there to the header.
TEST(GameImageChainTest, MissingCapsuleFileAndFailingHeroFallThrough)
{
    auto images = std::make_shared<SolidImageLoader>();
    std::optional<QString> heroFile;
    Container container(
        Overrides()
            .addFamily(storeItemProvider,
                       AsyncFamily<std::optional<StoreItem>>([](Ref, int appId) -> QCoro::Task<std::optional<StoreItem>> {
                           co_return StoreItem{appId, "G", QStringLiteral("https://cdn/header.jpg"),
                                               QStringLiteral("https://cdn/fail-hero.jpg"),
                                               QStringLiteral("file:///no/such/capsule.jpg")};
                       }))
            .addFamily(libraryHeroFileProvider,
                       AsyncFamily<std::optional<QString>>([&](Ref, int) -> QCoro::Task<std::optional<QString>> {
                           // heroFile is captured by reference and read when the family runs, so
                           // setting it after the cover is built changes what the hero sees.
                           const std::optional<QString> file = heroFile;
                           co_return file;
                       }))
            .add(networkImageLoaderProvider, ValueProvider<std::shared_ptr<NetworkImageLoader>>([&](Ref) {
                     return std::shared_ptr<NetworkImageLoader>(images);
                 })));
    const GameImageContext context = gameImageContext(container, QSize(60, 90));

    GameCover cover(context, 7);
    ASSERT_TRUE(spinUntil([&] { return images->urls.contains("https://cdn/header.jpg"); }));
    auto* file = dynamic_cast<FileCoverImage*>(cover.shown());
    ASSERT_NE(file, nullptr);
    EXPECT_NE(dynamic_cast<GameHeaderImage*>(file->fallback()), nullptr);

    // The hero's first failure shows the library-cache hero; its file missing, the header.
    heroFile = QStringLiteral("/no/such/library_hero.jpg");
    images->urls.clear();
    const QString heroUrl = QUrl::fromLocalFile(*heroFile).toString();
    GameHeroImage hero(context, 7);
    // The library hero file's URL must be requested first, and a header load after it, within 1000
    // ms.
    const bool fellThrough = spinUntil([&] {
        const qsizetype file = images->urls.indexOf(heroUrl);
        return file >= 0 && images->urls.lastIndexOf(QStringLiteral("https://cdn/header.jpg")) > file;
    }, 1000);
    ASSERT_TRUE(fellThrough) << images->urls.join(' ').toStdString();
    auto* retrying = dynamic_cast<RetryingNetworkImage*>(hero.shown());
    ASSERT_NE(retrying, nullptr);
    EXPECT_EQ(retrying->phase(), RetryingNetworkImage::Phase::failed);
    auto* libraryHero = dynamic_cast<LibraryHeroImage*>(retrying->fallback());
    ASSERT_NE(libraryHero, nullptr);
    EXPECT_EQ(images->urls.first(), "https://cdn/fail-hero.jpg");
    auto* heroFileImage = dynamic_cast<FileCoverImage*>(libraryHero->shown());
    ASSERT_NE(heroFileImage, nullptr);
    EXPECT_NE(dynamic_cast<GameHeaderImage*>(heroFileImage->fallback()), nullptr);
}

TEST(FileCoverImageTest, FadesInOver150MsAndLoadsAgainAtANewSize)
{
    VirtualClock clock;
    ClockOverride useClock{clock};
    QTemporaryDir dir;
    // An empty file is created because SolidImageLoader fails local files that do not exist.
    const QString file = dir.filePath(QStringLiteral("capsule.jpg"));
    QFile touch(file);
    ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    touch.close();
    auto images = std::make_shared<SolidImageLoader>();
    FileCoverImage cover(images, file, QSize(40, 60), {});
    ASSERT_TRUE(spinUntil([&] { return cover.isLoaded(); }));

    const ImageColors colors{QColor(0, 0, 255), QColor(128, 128, 128)};
    auto centre = [&] {
        QImage canvas(40, 60, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        cover.paint(painter, QRectF(0, 0, 40, 60), colors);
        painter.end();
        return canvas.pixelColor(20, 30);
    };
    // Halfway between the image's (200,40,40) and the muted blue (0,0,255) is (100,20,147).
    const QColor mid((images->color.red() + 0) / 2, images->color.green() / 2, (images->color.blue() + 255) / 2);
    struct Step {
        int advanceMs;
        QColor expected;
        bool animating;
    };
    // At 0 ms only the muted surface shows, at 75 ms the blend is halfway, and at 150 ms the image
    // is full and the animation is over.
    for (const Step& step : {Step{0, colors.surfaceMuted, true}, Step{75, mid, true}, Step{75, images->color, false}}) {
        clock.advance(std::chrono::milliseconds(step.advanceMs));
        EXPECT_TRUE(near(centre(), step.expected, 12)) << step.advanceMs << " " << centre().name().toStdString();
        EXPECT_EQ(cover.isAnimating(), step.animating);
    }

    // A new drawn size decodes again; the new image replaces the shown one without a fade.
    images->color = QColor(40, 200, 40);
    // Asking for a new size loads again at 80 × 120 and swaps the image in with no fade.
    cover.setDecodeSize(QSize(80, 120));
    ASSERT_TRUE(spinUntil([&] { return cover.image().size() == QSize(80, 120); }));
    EXPECT_EQ(images->sizes.last(), QSize(80, 120));
    EXPECT_FALSE(cover.isAnimating());
    EXPECT_TRUE(near(centre(), images->color, 12));
}

TEST_F(PageTest, CoversLoadAgainAtTheirNewSizeAfterAResize)
{
    rig.showGames(manyGames(3));
    auto page = openPage(QSize(1000, 800));
    ASSERT_TRUE(spinUntil([&] { return page->state() == LibraryPageState::list; }));
    LibraryGrid* grid = page->body()->grid();
    // Waits until all three covers have loaded and the first card has finished fading in, so the
    // colour check sees the final image.
    ASSERT_TRUE(spinUntil([&] { return rig.images->loads >= 3 && !grid->cards().at(1000)->isAnimating(); }));
    settle();
    auto coverCentre = [&] {
        return grid->viewport()->grab().toImage().pixelColor(LibraryCard::coverRect(grid->tileInViewport(0)).center().toPoint());
    };
    EXPECT_TRUE(near(coverCentre(), rig.images->color));

    rig.images->color = QColor(40, 200, 40);
    const qreal before = grid->gridLayout().tileWidth;
    page->resize(1400, 800);
    auto decodedAtNewSize = [&] {
        const qreal width = grid->gridLayout().tileWidth;
        // A cover decodes at the tile width and the tile width × coverAspect, both rounded up.
        const QSize expected(int(std::ceil(width)), int(std::ceil(width * LibraryGridLayout::coverAspect)));
        // All three cards must have asked for the new size, after the width has really changed.
        return width != before && rig.images->sizes.count(expected) >= 3;
    };
    ASSERT_TRUE(spinUntil(decodedAtNewSize)) << before;
    settle();
    EXPECT_TRUE(near(coverCentre(), rig.images->color)) << coverCentre().name().toStdString();
}

TEST_F(PageTest, TheRunningGamesCardCarriesTheCompactPlayingNowBadge)
{
    // App 1001 is running, which is index 1 in the grid.
    rig.running = 1001;
    rig.showGames(manyGames(3));
    auto page = openPage(QSize(1000, 800));
    ASSERT_TRUE(spinUntil([&] { return page->state() == LibraryPageState::list; }));
    LibraryGrid* grid = page->body()->grid();
    ASSERT_TRUE(spinUntil([&] { return grid->cards().at(1001)->isRunning(); }));
    settle();
    const QImage shot = grid->viewport()->grab().toImage();
    for (int index : {0, 1}) {
        const QRectF tile = grid->tileInViewport(index);
        const QPointF disc = LibraryCardCover::badgeRect(LibraryCard::coverRect(tile)).center();
        // Only the running card shows a success-coloured disc and the playing-now label as its
        // tooltip; index 0 has neither.
        EXPECT_EQ(near(shot.pixelColor(disc.toPoint()), darkPalette.success, 30), index == 1) << index;
        EXPECT_EQ(grid->cards().at(grid->games()[index].appid)->toolTipAt(disc, tile),
                  index == 1 ? PlayingNowBadge::labelText : QString());
    }
}
