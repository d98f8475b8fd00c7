/*
 * Widget tests for the Playing-now page, driven through PlayingNowWorld, whose faked holders
 * supply the focus, each game's view, failures, held-open loads and the running game. Each test
 * arranges the world, builds a page on its container, sizes and shows it, then settles events and
 * the virtual clock before checking widgets. They cover which panel each load state shows and the
 * header and list contents. They also check how reloads, retries, focus changes, filter chips, the
 * growing distribution bar and theme changes update widgets already made. Pixel checks grab the
 * painted page, some under TintedGrain, so the texture is easy to recognise.
 */
#include "app/content/ContentProviders.h"
#include "app/core/SettingsNotifier.h"
#include "app/sync/follow/FocusHolders.h"
#include "app/sync/loader/GameDataHolders.h"
#include "app/steam/local/RunningGameHolders.h"
#include "app/steam/online/SteamProfileNotPublic.h"
#include "app/ui/game/AchievementListItem.h"
#include "app/ui/game/AchievementListView.h"
#include "app/ui/game/AchievementSliverList.h"
#include "app/ui/game/CoverageRequestButton.h"
#include "app/ui/game/CoverageRequestedNote.h"
#include "app/ui/game/ExpandedAchievementsNotifier.h"
#include "app/ui/game/GameHeroHeader.h"
#include "app/ui/game/HiddenTriageBuckets.h"
#include "app/ui/game/PlayingNowNotices.h"
#include "app/ui/game/PlayingNowPage.h"
#include "app/ui/game/RemainingSection.h"
#include "app/ui/game/ReportProblemButton.h"
#include "app/ui/game/ReportProblemDialog.h"
#include "app/ui/game/ScrollOffsetStore.h"
#include "app/ui/game/TriageDistributionBar.h"
#include "app/ui/game/TriageFilterChips.h"
#include "app/ui/game/TriageText.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/AppThemeData.h"
#include "app/ui/kit/Icons.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/Spinner.h"
#include "app/ui/kit/TexturedPanel.h"
#include "app/ui/kit/TextLabel.h"
#include "engine/http/HttpFailure.h"
#include "tests/app/sync/follow/FollowFixtures.h"
#include "tests/app/ui/game/PlayingNowFixture.h"
#include "tests/support/Await.h"

#include <QApplication>
#include <QFuture>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cmath>

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

// The display name is the api name plus " name", so tests find rows by api name alone; percent is
// the global unlock rate, and the perfect-game list orders by it, rarest first.
AchievementRow row(const QString& apiName, bool unlocked, QList<AchievementTag> tags = {}, std::optional<double> percent = {})
{
    AchievementRow r;
    r.apiName = apiName;
    r.displayName = apiName + QStringLiteral(" name");
    r.unlocked = unlocked;
    r.tags = std::move(tags);
    r.globalPercent = percent;
    return r;
}

GameAchievementsView viewOf(int appId, QList<AchievementRow> rows, bool fromDisk = false)
{
    GameAchievementsView view;
    view.appId = appId;
    view.gameName = QStringLiteral("Lantern Vale");
    view.rows = std::move(rows);
    view.fromDisk = fromDisk;
    return view;
}

// Two unlocked rows and one locked row each tagged missable, story-guaranteed and grind: 2 of 5
// gives 40%, and each of three buckets has one row.
QList<AchievementRow> mixedRows()
{
    using T = AchievementTag;
    return {row("done1", true, {}, 50), row("done2", true, {}, 40), row("miss", false, {T::missable}, 3),
            row("story", false, {T::storyGuaranteed}, 80), row("grind", false, {T::grind}, 1.5)};
}

// Locked, untagged rows with percents 0 to count - 1, for tests where only the list's length
// matters.
QList<AchievementRow> manyRows(int count)
{
    QList<AchievementRow> rows;
    for (int i = 0; i < count; ++i)
        rows.append(row(QStringLiteral("ach%1").arg(i), false, {}, double(i)));
    return rows;
}

// The api names of the list's items, in the order shown.
QStringList listedApiNames(AchievementListView* list)
{
    QStringList names;
    for (AchievementListItem* item : list->rowList()->items())
        names << item->row().apiName;
    return names;
}

} // namespace

TEST_F(PlayingNowTest, PageStatesShowTheirOwnPanel)
{
    // Each case arranges the world before the page exists, then checks the page after one settle.
    struct Case {
        const char* name;
        std::optional<int> focus;
        std::function<void(PlayingNowWorld&)> arrange;
        std::function<void(PlayingNowPage&)> check;
    };
    const Case cases[] = {
        {"no focus", std::nullopt, [](PlayingNowWorld&) {},
         [](PlayingNowPage& page) {
             // With no focused game there is no list view, only the no-game panel.
             ASSERT_NE(page.noGameInFocus(), nullptr);
             EXPECT_EQ(page.listView(), nullptr);
         }},
        {"loading", 10, [](PlayingNowWorld& world) { world.gate(10); },
         [](PlayingNowPage& page) {
             // The gated load stays pending, so the spinner shows and the error does not.
             EXPECT_TRUE(page.listView()->loadingSpinner()->isVisibleTo(&page));
             EXPECT_FALSE(page.listView()->loadError()->isVisibleTo(&page));
         }},
        {"private profile", 10, [](PlayingNowWorld& world) { world.fail(10, std::make_exception_ptr(SteamProfileNotPublic(10))); },
         [](PlayingNowPage& page) {
             // A private profile gets its own title rather than the generic one used for other
             // failures.
             AchievementLoadError* error = page.listView()->loadError();
             EXPECT_TRUE(error->isVisibleTo(&page));
             EXPECT_EQ(error->titleLabel()->text(), "Your Steam profile is private");
             EXPECT_TRUE(error->messageLabel()->text().startsWith("Kestrovin reads your achievements"));
         }},
        {"http failure", 10,
         [](PlayingNowWorld& world) {
             world.fail(10, std::make_exception_ptr(HttpFailure(HttpFailureKind::connectionError, HttpRequest(), std::nullopt, "down")));
         },
         [](PlayingNowPage& page) {
             AchievementLoadError* error = page.listView()->loadError();
             EXPECT_EQ(error->titleLabel()->text(), "Couldn't load achievements");
             EXPECT_EQ(error->messageLabel()->text(), "Couldn't reach Steam. Check your connection and try again.");
         }},
        {"no rows", 10, [](PlayingNowWorld& world) { world.views[10] = viewOf(10, {}); },
         [](PlayingNowPage& page) {
             AchievementListView* list = page.listView();
             EXPECT_TRUE(list->noAchievementsNotice()->isVisibleTo(&page));
             GameHeaderContent* header = list->header()->headerContent();
             // With no rows, the count, progress summary and report controls all hide.
             EXPECT_FALSE(header->countLine()->countLabel()->isVisibleTo(&page));
             EXPECT_FALSE(header->progressSummary()->isVisibleTo(&page));
             EXPECT_FALSE(header->reportControls()->isVisibleTo(&page));
         }},
        {"perfect game", 10,
         [](PlayingNowWorld& world) {
             world.views[10] = viewOf(10, {row("a", true, {}, 20), row("b", true, {}, 5), row("c", true)});
         },
         [](PlayingNowPage& page) {
             AchievementListView* list = page.listView();
             EXPECT_TRUE(list->perfectGamePanel()->isVisibleTo(&page));
             GameHeaderContent* header = list->header()->headerContent();
             EXPECT_EQ(header->countLine()->countLabel()->shownText(), "3 OF 3 UNLOCKED");
             EXPECT_EQ(header->progressSummary()->percentLabel()->text(), "100%");
             EXPECT_EQ(header->progressSummary()->bar()->segments().size(), 1);
             // All rows unlocked gives a single bar segment in the success colour, and the row
             // list stays hidden until the toggle is used.
             EXPECT_EQ(header->progressSummary()->bar()->segments()[0].color, darkPalette.success);
             EXPECT_FALSE(header->reportControls()->isVisibleTo(&page));
             EXPECT_FALSE(list->rowList()->isVisibleTo(&page));
             // "Show achievements" lists every row, rarest first.
             list->perfectGamePanel()->toggleButton()->click();
             // b at 5% comes before a at 20%, and c, with no percent, comes last.
             EXPECT_EQ(listedApiNames(list), (QStringList{"b", "a", "c"}));
             EXPECT_EQ(list->perfectGamePanel()->toggleButton()->text(), "HIDE ACHIEVEMENTS");
         }},
        {"some locked", 10, [](PlayingNowWorld& world) { world.views[10] = viewOf(10, mixedRows()); },
         [](PlayingNowPage& page) {
             AchievementListView* list = page.listView();
             EXPECT_TRUE(list->remainingSection()->isVisibleTo(&page));
             // Only locked rows are listed, missable first, then grind, then story.
             EXPECT_EQ(listedApiNames(list), (QStringList{"miss", "grind", "story"}));
             EXPECT_EQ(list->header()->headerContent()->progressSummary()->percentLabel()->text(), "40%");
             EXPECT_EQ(list->header()->headerContent()->nameLabel()->text(), "Lantern Vale");
             EXPECT_FALSE(list->localSourceNotice()->isVisibleTo(&page));
         }},
        {"long name and an unverified missable", 10,
         [](PlayingNowWorld& world) {
             GameAchievementsView view = viewOf(10, mixedRows());
             view.gameName = QStringLiteral("The Lantern Vale Chronicles: Ashes of the Iron Tide and the Echo of the Deep "
                                            "Crown, a Definitive Edition with Every Expansion, Soundtrack and Art Book");
             view.rows.append(row("miss2", false, {AchievementTag::missable}, 7));
             // Only this second missable is marked unverified, hence a count of 1 in the
             // unverified text.
             view.rows.last().unverifiedTags = {AchievementTag::missable};
             world.views[10] = view;
         },
         [](PlayingNowPage& page) {
             // The name wraps to two lines at most, the second cut with an ellipsis.
             TextLabel* name = page.listView()->header()->headerContent()->nameLabel();
             const QStringList lines = name->shownLines();
             ASSERT_EQ(lines.size(), 2);
             EXPECT_TRUE(lines[0].startsWith("The Lantern Vale"));
             EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
             // Two lines of the page-heading line height, rounded up to whole pixels.
             EXPECT_EQ(name->height(), int(std::ceil(2 * typeLineHeight(TypeRole::pageHeading))));
             // The unverified line is small mono print, as written.
             TextLabel* unverified = page.listView()->remainingSection()->missableWarning()->unverifiedLabel();
             EXPECT_TRUE(unverified->isVisibleTo(&page));
             EXPECT_EQ(unverified->shownText(), missableUnverifiedText(1));
             EXPECT_EQ(unverified->textFont().family(), QString::fromLatin1(monoFamily));
         }},
        {"from disk", 10, [](PlayingNowWorld& world) { world.views[10] = viewOf(10, mixedRows(), true); },
         [](PlayingNowPage& page) { EXPECT_TRUE(page.listView()->localSourceNotice()->isVisibleTo(&page)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world and page per case, so no holder state carries over.
        PlayingNowWorld world(c.focus);
        c.arrange(world);
        PlayingNowPage page(world.container());
        page.resize(1200, 900);
        page.show();
        world.settle();
        c.check(page);
    }
}

TEST_F(PlayingNowTest, RetryLoadsAgainAndAReloadKeepsTheShownList)
{
    PlayingNowWorld world(10);
    // A plain runtime_error gets the generic message.
    world.fail(10, std::make_exception_ptr(std::runtime_error("boom")));
    PlayingNowPage page(world.container());
    page.resize(1200, 900);
    page.show();
    world.settle();
    EXPECT_EQ(page.listView()->loadError()->messageLabel()->text(), "Something went wrong. Please try again.");

    world.failures.remove(10);
    world.views[10] = viewOf(10, mixedRows());
    // Retry starts a second load of the same game; builds counts each load the world starts.
    page.listView()->loadError()->retryButton()->click();
    world.settle();
    EXPECT_EQ(world.builds[10], 2);
    EXPECT_TRUE(page.listView()->remainingSection()->isVisibleTo(&page));

    // A reload keeps the rows and shows the thin bar; a failed reload keeps the value.
    world.gate(10);
    // Gated, the invalidated load stays pending, so the reload bar shows over the rows already
    // listed.
    world.container().invalidate(gameAchievementsProvider(10));
    world.settle();
    EXPECT_TRUE(page.listView()->reloadBar()->isVisibleTo(&page));
    EXPECT_EQ(listedApiNames(page.listView()), (QStringList{"miss", "grind", "story"}));
    // The failure is set before opening, so the held load fails; the page hides the bar and keeps
    // the old rows without showing the error panel.
    world.fail(10, std::make_exception_ptr(std::runtime_error("boom")));
    world.open(10);
    world.settle();
    EXPECT_FALSE(page.listView()->reloadBar()->isVisibleTo(&page));
    EXPECT_FALSE(page.listView()->loadError()->isVisibleTo(&page));
    EXPECT_EQ(listedApiNames(page.listView()), (QStringList{"miss", "grind", "story"}));
}

TEST_F(PlayingNowTest, AnEqualViewTouchesNoRowAndOneMoreUnlockRemovesOnlyItsRow)
{
    PlayingNowWorld world(10);
    world.views[10] = viewOf(10, mixedRows());
    PlayingNowPage page(world.container());
    page.resize(1200, 900);
    page.show();
    world.settle();
    AchievementListView* list = page.listView();
    const QList<AchievementListItem*> before = list->rowList()->items();

    // Reloading an equal view keeps the same list view and every item pointer.
    world.container().invalidate(gameAchievementsProvider(10));
    world.settle();
    EXPECT_EQ(page.listView(), list);
    EXPECT_EQ(list->rowList()->items(), before);

    QList<AchievementRow> next = mixedRows();
    next[4].unlocked = true; // "grind"
    world.views[10] = viewOf(10, next);
    world.container().invalidate(gameAchievementsProvider(10));
    world.settle();
    EXPECT_EQ(listedApiNames(list), (QStringList{"miss", "story"}));
    // The items left are the same objects as before, found by their "ach-" keys; only grind's item
    // went.
    EXPECT_EQ(list->rowList()->itemForKey("ach-miss"), before[0]);
    EXPECT_EQ(list->rowList()->itemForKey("ach-story"), before[2]);
}

TEST_F(PlayingNowTest, ScrollOffsetsAreKeptPerGameAndClamped)
{
    PlayingNowWorld world(10);
    world.views[10] = viewOf(10, manyRows(120));
    world.views[20] = viewOf(20, manyRows(6));
    PlayingNowPage page(world.container());
    page.resize(1200, 800);
    page.show();
    world.settle();
    QScrollBar* bar = page.listView()->scrollArea()->verticalScrollBar();
    // 120 rows make the list long enough to scroll past 1500.
    ASSERT_GT(bar->maximum(), 1500);
    bar->setValue(1500);
    world.settle();
    // Scrolling stores the offset under the game's id in the shared store.
    EXPECT_EQ(world.container().read(scrollOffsetsProvider)->offsetOf(10), 1500);

    world.focus(20);
    world.settle();
    EXPECT_EQ(page.listView()->appId(), 20);
    const int shortMaximum = page.listView()->scrollArea()->verticalScrollBar()->maximum();
    // Six rows cannot scroll that far; this maximum is the clamp used later.
    EXPECT_LT(shortMaximum, 1500);

    world.focus(10);
    world.settle();
    // Back on game 10, its stored 1500 is restored.
    EXPECT_EQ(page.listView()->scrollArea()->verticalScrollBar()->value(), 1500);

    // A stored offset beyond what the list can scroll now is clamped, and kept.
    world.container().read(scrollOffsetsProvider)->setOffset(20, 5000);
    world.focus(20);
    world.settle();
    // The bar shows the clamped maximum while the store still holds 5000.
    EXPECT_EQ(page.listView()->scrollArea()->verticalScrollBar()->value(), shortMaximum);
    EXPECT_EQ(world.container().read(scrollOffsetsProvider)->offsetOf(20), 5000);
}

TEST_F(PlayingNowTest, AListLeftForAnotherGameHearsNoMoreOfTheOpenHints)
{
    PlayingNowWorld world(10);
    world.views[10] = viewOf(10, mixedRows());
    world.views[20] = viewOf(20, manyRows(3));
    PlayingNowPage page(world.container());
    page.resize(1200, 800);
    page.show();
    world.settle();
    // A hint is open in the first game's list when the focus moves on.
    world.container().notifier(expandedAchievementsProvider).expandAllAchievements({QStringLiteral("miss")});
    world.settle();

    // The list view is replaced while game 10's hint is still open.
    world.focus(20);
    world.settle();
    // The new list closes every hint; the parts of the list that is gone must not hear it.
    EXPECT_EQ(page.listView()->appId(), 20);
    EXPECT_TRUE(world.container().read(expandedAchievementsProvider).isEmpty());
}

TEST_F(PlayingNowTest, ChipsHideBucketsForEveryGameWithoutChangingTheCounts)
{
    PlayingNowWorld world(10);
    world.views[10] = viewOf(10, mixedRows());
    PlayingNowPage page(world.container());
    page.resize(1200, 900);
    page.show();
    world.settle();
    AchievementListView* list = page.listView();
    const QList<TriageFilterChip*> chips = list->remainingSection()->chips()->shownChips();
    // One chip for each bucket with a locked row in mixedRows; each label is the bucket and its
    // count.
    ASSERT_EQ(chips.size(), 3);
    EXPECT_EQ(chips[0]->text(), QStringLiteral("MISSABLE \u00B7 1"));
    // Clicking an active chip adds its bucket to the shared hidden set, which is not kept per
    // game.
    QTest::mouseClick(chips[0], Qt::LeftButton, {}, chips[0]->rect().center());
    world.settle();
    EXPECT_EQ(world.container().read(hiddenTriageBucketsProvider), (QSet<TriageBucket>{TriageBucket::missable}));
    // The missable row leaves the list, yet the bar keeps all four segments and the missable
    // warning stays, so the counts do not change.
    EXPECT_EQ(listedApiNames(list), (QStringList{"grind", "story"}));
    EXPECT_FALSE(chips[0]->isActive());
    EXPECT_EQ(list->header()->headerContent()->progressSummary()->bar()->segments().size(), 4);
    EXPECT_FALSE(list->remainingSection()->missableWarning()->isHidden());

    // Hiding every bucket leaves the notice and the chips.
    for (TriageFilterChip* chip : {chips[1], chips[2]})
        QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
    world.settle();
    // With all three buckets hidden, the all-filtered notice shows and the chips stay so the
    // buckets can be shown again.
    EXPECT_TRUE(list->allFilteredNotice()->isVisibleTo(&page));
    EXPECT_TRUE(list->remainingSection()->chips()->isVisibleTo(&page));
}

TEST_F(PlayingNowTest, TheBarGrowsAQuarterSecondAfterItIsMade)
{
    PlayingNowWorld world(10);
    world.views[10] = viewOf(10, mixedRows());
    PlayingNowPage page(world.container());
    page.resize(1200, 900);
    page.show();
    world.settle();
    TriageDistributionBar* bar = page.listView()->header()->headerContent()->progressSummary()->bar();
    // Growth stays at 0 through 249 ms, has begun by 509 ms, and is full by 1109 ms.
    EXPECT_EQ(bar->growth(), 0.0);
    clock.advance(std::chrono::milliseconds(249));
    EXPECT_EQ(bar->growth(), 0.0);
    clock.advance(std::chrono::milliseconds(260));
    EXPECT_GT(bar->growth(), 0.0);
    clock.advance(std::chrono::milliseconds(600));
    EXPECT_DOUBLE_EQ(bar->growth(), 1.0);
    const QImage full = bar->grab().toImage();
    // At full growth the left edge shows the unlocked accent and the right edge the guaranteed
    // colour of the last segment.
    EXPECT_EQ(full.pixelColor(1, full.height() / 2), darkPalette.accent) << "the unlocked part starts at the left";
    EXPECT_EQ(full.pixelColor(full.width() - 2, full.height() / 2), darkPalette.tagStory) << "guaranteed ends it";
}

namespace {

// The world's page at the size of a usual window, shown and settled.
std::unique_ptr<PlayingNowPage> showPage(PlayingNowWorld& world)
{
    // Declared after the world in each test, the returned pointer destroys the page before the
    // world's holders.
    auto page = std::make_unique<PlayingNowPage>(world.container());
    page->resize(1200, 900);
    page->show();
    world.settle();
    return page;
}

// The grain of every textured surface is one flat, half-transparent colour here, so a
// pixel tells whether the page's grain or some flat fill lies under it.
class TintedGrain {
public:
    TintedGrain()
    {
        // installTextureLoader returns the loader it replaces, which the destructor puts back for
        // the tests that follow.
        m_previous = TexturedPanel::installTextureLoader([](const QString&) {
            QImage tint(4, 4, QImage::Format_ARGB32);
            // Magenta at alpha 60 blended over the page colour gives a pixel that no flat fill
            // shows.
            tint.fill(QColor(255, 0, 255, 60));
            return QtFuture::makeReadyFuture(tint);
        });
    }
    ~TintedGrain() { TexturedPanel::installTextureLoader(m_previous); }

private:
    TexturedPanel::TextureLoader m_previous;
};

// The centre of a widget in the coordinates of `ancestor`.
QPointF centreIn(QWidget* widget, QWidget* ancestor)
{
    // mapTo gives the top-left in the ancestor's coordinates; the centre adds half the size, so a
    // 100x40 widget at (10, 20) centres at (60, 40).
    return QRectF(widget->mapTo(ancestor, QPoint(0, 0)), QSizeF(widget->size())).center();
}

} // namespace

TEST_F(PlayingNowTest, ARetryShowsTheSpinnerWhileItLoadsAgain)
{
    PlayingNowWorld world(10);
    world.fail(10, std::make_exception_ptr(std::runtime_error("boom")));
    const std::unique_ptr<PlayingNowPage> shown = showPage(world);
    PlayingNowPage& page = *shown;
    AchievementListView* list = page.listView();
    ASSERT_TRUE(list->loadError()->isVisibleTo(&page));

    // The holder keeps its error while the retry loads: the page shows the spinner.
    world.failures.remove(10);
    world.views[10] = viewOf(10, mixedRows());
    // Gated, the retried load stays pending while the spinner is checked.
    world.gate(10);
    list->loadError()->retryButton()->click();
    world.settle();
    EXPECT_TRUE(list->loadingSpinner()->isVisibleTo(&page));
    EXPECT_FALSE(list->loadError()->isVisibleTo(&page));

    // A retry that fails again shows the error once more.
    world.fail(10, std::make_exception_ptr(std::runtime_error("boom")));
    // Opening lets the pending retry run into the failure just set.
    world.open(10);
    world.settle();
    EXPECT_TRUE(list->loadError()->isVisibleTo(&page));
    EXPECT_FALSE(list->loadingSpinner()->isVisibleTo(&page));

    world.failures.remove(10);
    // No gate is left after open, so this retry finishes within one settle.
    list->loadError()->retryButton()->click();
    world.settle();
    EXPECT_TRUE(list->remainingSection()->isVisibleTo(&page));
    EXPECT_FALSE(list->loadError()->isVisibleTo(&page));
}

TEST_F(PlayingNowTest, TheSpinnerAndTheErrorFillThePageBelowTheHeaderCentred)
{
    struct Case {
        const char* name;
        std::function<void(PlayingNowWorld&)> arrange;
        std::function<QWidget*(AchievementListView*)> centred;
    };
    const Case cases[] = {
        {"loading", [](PlayingNowWorld& world) { world.gate(10); },
         [](AchievementListView* list) { return list->loadingSpinner()->findChild<Spinner*>(); }},
        {"error", [](PlayingNowWorld& world) { world.fail(10, std::make_exception_ptr(std::runtime_error("boom"))); },
         [](AchievementListView* list) { return list->loadError()->retryButton()->parentWidget(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayingNowWorld world(10);
        c.arrange(world);
        const std::unique_ptr<PlayingNowPage> shown = showPage(world);
        PlayingNowPage& page = *shown;
        AchievementListView* list = page.listView();
        // The spinner itself, or the error's content widget, which holds the retry button.
        QWidget* body = c.centred(list);
        ASSERT_NE(body, nullptr);
        ASSERT_TRUE(body->isVisibleTo(&page));
        // The rest of the page: from the header's bottom to the page's.
        const qreal restMiddle = (GameHeroHeader::headerHeight + list->height()) / 2.0;
        EXPECT_NEAR(centreIn(body, list).y(), restMiddle, 1.5);
        EXPECT_NEAR(centreIn(body, list).x(), list->width() / 2.0, 1.5);
        // The panel fills the view below the header, leaving nothing to scroll.
        EXPECT_EQ(list->scrollArea()->verticalScrollBar()->maximum(), 0) << "nothing to scroll";
    }
}

TEST_F(PlayingNowTest, TheBarWaitsForItsFirstSegmentsThenScalesTheWholeRowFromTheLeft)
{
    PlayingNowWorld world(10);
    world.views[10] = viewOf(10, mixedRows());
    world.gate(10);
    const std::unique_ptr<PlayingNowPage> shown = showPage(world);
    PlayingNowPage& page = *shown;
    // A first load slower than the quarter second: the bar starts with the view.
    clock.advance(std::chrono::milliseconds(400));
    world.open(10);
    world.settle();
    TriageDistributionBar* bar = page.listView()->header()->headerContent()->progressSummary()->bar();
    ASSERT_TRUE(bar->isVisibleTo(&page));
    EXPECT_EQ(bar->growth(), 0.0);
    clock.advance(std::chrono::milliseconds(249));
    EXPECT_EQ(bar->growth(), 0.0);

    // Mid-growth every segment shows, narrower, and the last one ends the drawn part.
    while (bar->growth() < 0.45)
        clock.advance(std::chrono::milliseconds(16));
    // Stepping 16 ms at a time stops between 0.45 and 0.9, so the drawn part is roughly half the
    // bar.
    ASSERT_LT(bar->growth(), 0.9);
    const QImage half = bar->grab().toImage();
    // The drawn width in pixels: a 1000 px bar at growth 0.5 draws 500.
    const int drawn = int(std::lround(bar->width() * bar->growth()));
    const int y = half.height() / 2;
    EXPECT_EQ(half.pixelColor(1, y), darkPalette.accent) << "unlocked starts at the left";
    EXPECT_EQ(half.pixelColor(drawn - 2, y), darkPalette.tagStory) << "guaranteed ends the drawn part";
    // Unlocked 2, missable 1, other 1, guaranteed 1: each in its share of the drawn part.
    EXPECT_EQ(half.pixelColor(int(drawn * 0.5), y), darkPalette.tagMissable);
    EXPECT_EQ(half.pixelColor(int(drawn * 0.7), y), darkPalette.tagOther);
    // Past the drawn part the track shows the border colour.
    EXPECT_EQ(half.pixelColor(drawn + 2, y), darkPalette.border) << "the track past the drawn part";
}

TEST_F(PlayingNowTest, AViewWithoutRowsStartsTheBarAnewWhenRowsCome)
{
    PlayingNowWorld world(10);
    world.views[10] = viewOf(10, mixedRows());
    const std::unique_ptr<PlayingNowPage> shown = showPage(world);
    PlayingNowPage& page = *shown;
    clock.advance(std::chrono::milliseconds(1000));
    TriageDistributionBar* bar = page.listView()->header()->headerContent()->progressSummary()->bar();
    // A second after the view came, the bar is full.
    EXPECT_DOUBLE_EQ(bar->growth(), 1.0);

    world.views[10] = viewOf(10, {});
    world.container().invalidate(gameAchievementsProvider(10));
    world.settle();
    // An empty view hides the bar.
    EXPECT_FALSE(bar->isVisibleTo(&page));
    world.views[10] = viewOf(10, mixedRows());
    world.container().invalidate(gameAchievementsProvider(10));
    world.settle();
    // The same bar starts its growth over at 0 when rows return.
    EXPECT_EQ(bar->growth(), 0.0);
    clock.advance(std::chrono::milliseconds(1000));
    EXPECT_DOUBLE_EQ(bar->growth(), 1.0);
}

TEST_F(PlayingNowTest, TheHeaderTextIsCentredOnTheCoverAlongTheBottom)
{
    struct Case {
        const char* name;
        bool running;
        QString name_;
    };
    const Case cases[] = {
        {"short name", false, QStringLiteral("Lantern Vale")},
        {"running, two lines",
         true, QStringLiteral("The Lantern Vale Chronicles: Ashes of the Iron Tide and the Echo of the Deep Crown")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayingNowWorld world(10);
        GameAchievementsView view = viewOf(10, mixedRows());
        view.gameName = c.name_;
        world.views[10] = view;
        if (c.running)
            world.setRunning(10);
        const std::unique_ptr<PlayingNowPage> shown = showPage(world);
        PlayingNowPage& page = *shown;
        GameHeroHeader* header = page.listView()->header();
        GameHeaderContent* content = header->headerContent();
        // The text column's vertical centre matches the cover's within a pixel, for one line or
        // two.
        EXPECT_NEAR(centreIn(content->textColumn(), header).y(), centreIn(content->cover(), header).y(), 1.0);
        // The row lies along the bottom of the header.
        const QRect cover(content->cover()->mapTo(header, QPoint(0, 0)), content->cover()->size());
        const QRect column(content->textColumn()->mapTo(header, QPoint(0, 0)), content->textColumn()->size());
        // The lower of the two bottoms lies 28 px above the header's bottom; QRect::bottom is the
        // last pixel row, hence the extra 1.
        EXPECT_EQ(std::max(cover.bottom(), column.bottom()), GameHeroHeader::headerHeight - 28 - 1);
    }
}

TEST_F(PlayingNowTest, ThePageGrainShowsUnderTheList)
{
    TintedGrain grain;
    PlayingNowWorld world(10);
    world.views[10] = viewOf(10, manyRows(3));
    const std::unique_ptr<PlayingNowPage> shown = showPage(world);
    PlayingNowPage& page = *shown;
    // The same grain on a bare surface of the page's colour.
    TexturedPanel bare(&AppPalette::background);
    bare.resize(40, 40);
    bare.show();
    world.settle();
    // A bare panel's pixel is the tint blended over the background, the colour expected wherever
    // the page's grain shows.
    const QColor grain_ = bare.grab().toImage().pixelColor(20, 20);
    ASSERT_NE(grain_, darkPalette.background) << "the grain tints the colour";

    const QImage painted = page.grab().toImage();
    AchievementListView* list = page.listView();
    // Beside the rows, in the list's side margin, and below the last row.
    const QPoint besideRows = list->rowList()->mapTo(&page, QPoint(10, 20));
    // Inside the row list's margin and near the page's bottom, below the three rows, the grain
    // shows with no flat fill over it.
    EXPECT_EQ(painted.pixelColor(besideRows), grain_);
    EXPECT_EQ(painted.pixelColor(600, 880), grain_);
}

TEST_F(PlayingNowTest, ThePerfectGameToggleShowsAnEyeOfItsOwnForEachState)
{
    PlayingNowWorld world(10);
    world.views[10] = viewOf(10, {row("a", true, {}, 20), row("b", true, {}, 5)});
    const std::unique_ptr<PlayingNowPage> shown = showPage(world);
    PlayingNowPage& page = *shown;
    KitButton* toggle = page.listView()->perfectGamePanel()->toggleButton();
    // Before the click the toggle shows the eye; after it, a different role that maps to the
    // eye-off resource.
    EXPECT_EQ(toggle->iconRole(), IconRole::eye);
    toggle->click();
    world.settle();
    EXPECT_EQ(toggle->text(), "HIDE ACHIEVEMENTS");
    ASSERT_TRUE(toggle->iconRole().has_value());
    EXPECT_NE(*toggle->iconRole(), IconRole::eye);
    EXPECT_EQ(iconPath(*toggle->iconRole()), QStringLiteral(":/icons/eye-off.svg"));
}

TEST_F(PlayingNowTest, AnInactiveChipIsPlain)
{
    TintedGrain grain;
    PlayingNowWorld world(10);
    world.views[10] = viewOf(10, mixedRows());
    const std::unique_ptr<PlayingNowPage> shown = showPage(world);
    PlayingNowPage& page = *shown;
    TriageFilterChip* chip = page.listView()->remainingSection()->chips()->shownChips()[0];
    QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
    world.settle();
    // One click leaves the first chip inactive.
    ASSERT_FALSE(chip->isActive());
    // Sampled where the page shows it: the edge is the page under it, like the chip's
    // empty inside.
    const QImage painted = page.grab().toImage();
    const QPoint origin = chip->mapTo(&page, QPoint(0, 0));
    const QColor inside = painted.pixelColor(origin + QPoint(3, 3));
    // The left, top and right edge pixels match the inside, so an inactive chip draws no border or
    // fill over the page.
    EXPECT_EQ(painted.pixelColor(origin + QPoint(0, chip->height() / 2)), inside);
    EXPECT_EQ(painted.pixelColor(origin + QPoint(chip->width() / 2, 0)), inside);
    EXPECT_EQ(painted.pixelColor(origin + QPoint(chip->width() - 1, chip->height() / 2)), inside);
}

namespace {

// The content server's answer for every game: hints, none, or not known yet.
std::function<void(Overrides&)> hintsAre(std::optional<bool> hints)
{
    // Every game id gets the same answer; nullopt is the case where the index is not loaded.
    return [hints](Overrides& overrides) {
        overrides.addFamily(gameHasHintsProvider, ValueFamily<std::optional<bool>>([hints](Ref, int) { return hints; }));
    };
}

// Every window shown while it lives, but the one the test shows itself.
class ShownWindows : public QObject {
public:
    explicit ShownWindows(QWidget* expected)
        : m_expected(expected)
    {
        // An application-wide filter sees the Show event of every widget, including new top-level
        // windows.
        qApp->installEventFilter(this);
    }
    ~ShownWindows() override { qApp->removeEventFilter(this); }
    QStringList others;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only top-level windows other than the expected one are recorded, by class name.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && widget != m_expected)
                others << QString::fromLatin1(widget->metaObject()->className());
        }
        // Returning false lets each event go on to its widget.
        return false;
    }

private:
    QWidget* m_expected;
};

} // namespace

TEST_F(PlayingNowTest, TheReportAndCoverageControlsNeverShowAsWindowsAndTakeNoSpaceWhenNeitherShows)
{
    struct Case {
        const char* name;
        std::optional<bool> hints;
        bool report;
        bool coverage;
    };
    const Case cases[] = {
        {"hints", true, true, false},
        {"no hints", false, false, true},
        {"index not loaded", std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayingNowWorld world(10, hintsAre(c.hints));
        world.views[10] = viewOf(10, mixedRows());
        QWidget window;
        window.resize(1200, 900);
        ShownWindows windows(&window);
        // Parented to the window, the page is a child widget, deleted with the window.
        auto* page = new PlayingNowPage(world.container(), &window);
        page->resize(window.size());
        window.show();
        world.settle();
        // The coverage answer is known when the header is built.
        world.focus(20);
        // The view is set after the focus moves; settle then loads it.
        world.views[20] = viewOf(20, mixedRows());
        world.settle();
        ASSERT_EQ(page->listView()->appId(), 20);
        // Building the header opened no popup or stray top-level widget.
        EXPECT_TRUE(windows.others.isEmpty()) << windows.others.join(QStringLiteral(", ")).toStdString();

        GameHeaderContent* header = page->listView()->header()->headerContent();
        EXPECT_EQ(header->reportButton()->isVisibleTo(page), c.report);
        EXPECT_EQ(header->coverageButton()->isVisibleTo(page), c.coverage);
        // Hints show the report button, a known "no hints" shows the coverage button, and an
        // unknown answer shows neither and hides their row.
        EXPECT_EQ(header->reportControls()->isVisibleTo(page), c.report || c.coverage) << "no space while neither shows";
    }
}

TEST_F(PlayingNowTest, TheRequestedNoteIsSmallMonoPrintAcrossTheHeaderColumn)
{
    PlayingNowWorld world(10, hintsAre(false));
    // A coverage request for game 10 is stored before the page is made, so the coverage button
    // shows its note.
    ASSERT_TRUE(test::await(world.container().notifier(settingsProvider).addRequestedAppId(10)));
    world.views[10] = viewOf(10, mixedRows());
    const std::unique_ptr<PlayingNowPage> shown = showPage(world);
    PlayingNowPage& page = *shown;
    GameHeaderContent* header = page.listView()->header()->headerContent();
    CoverageRequestedNote* note = header->coverageButton()->note();
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(note->isVisibleTo(&page));
    EXPECT_EQ(note->label()->shownText(), QStringLiteral("YOU'VE REQUESTED COVERAGE FOR THIS GAME \u2014 THANKS!"));
    EXPECT_EQ(note->label()->textFont().family(), QString::fromLatin1(monoFamily));
    EXPECT_EQ(note->label()->textFont().pointSizeF(), typeFont(TypeRole::label).pointSizeF());
    // The note spans the header's text column.
    EXPECT_EQ(note->width(), header->textColumn()->width());
}

TEST_F(PlayingNowTest, TheBarTakesTheColoursOfTheThemeItShowsIn)
{
    PlayingNowWorld world(10);
    world.views[10] = viewOf(10, mixedRows());
    // Made before it sits under the themed root, as the page's first view can be.
    const std::unique_ptr<PlayingNowPage> page = showPage(world);
    QWidget root;
    root.resize(1200, 900);
    AppTheme theme(buildLightTheme());
    theme.attachTo(&root);
    // Reparenting under the root puts the page, whose bar already exists, into the light theme.
    page->setParent(&root);
    root.show();
    world.settle();
    TriageDistributionBar* bar = page->listView()->header()->headerContent()->progressSummary()->bar();
    // Four segments, unlocked, missable, other and guaranteed, at indexes 0 to 3.
    ASSERT_EQ(bar->segments().size(), 4);
    EXPECT_EQ(bar->segments()[0].color, lightPalette.accent);
    EXPECT_EQ(bar->segments()[1].color, lightPalette.tagMissable);

    clock.advance(std::chrono::milliseconds(1000));
    // Switching the theme after full growth recolours the segments in place.
    theme.setData(buildDarkTheme());
    world.settle();
    EXPECT_EQ(bar->segments()[0].color, darkPalette.accent);
    EXPECT_EQ(bar->segments()[3].color, darkPalette.tagStory);
    EXPECT_DOUBLE_EQ(bar->growth(), 1.0) << "the same counts do not start the growth over";
    // Detached before root goes out of scope, so root does not delete the page the unique_ptr also
    // owns.
    page->setParent(nullptr);
}
