#include "app/sync/follow/FocusHolders.h"
#include "app/sync/loader/GameDataHolders.h"
#include "app/steam/local/RunningGameHolders.h"
#include "app/steam/online/SteamProfileNotPublic.h"
#include "app/ui/game/AchievementListItem.h"
#include "app/ui/game/AchievementListView.h"
#include "app/ui/game/AchievementSliverList.h"
#include "app/ui/game/ExpandedAchievementsNotifier.h"
#include "app/ui/game/GameHeroHeader.h"
#include "app/ui/game/HiddenTriageBuckets.h"
#include "app/ui/game/PlayingNowNotices.h"
#include "app/ui/game/PlayingNowPage.h"
#include "app/ui/game/RemainingSection.h"
#include "app/ui/game/ScrollOffsetStore.h"
#include "app/ui/game/TriageDistributionBar.h"
#include "app/ui/game/TriageFilterChips.h"
#include "app/ui/game/TriageText.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/TextLabel.h"
#include "engine/http/HttpFailure.h"
#include "tests/app/sync/follow/FollowFixtures.h"
#include "tests/app/ui/game/PlayingNowFixture.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cmath>

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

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

QList<AchievementRow> mixedRows()
{
    using T = AchievementTag;
    return {row("done1", true, {}, 50), row("done2", true, {}, 40), row("miss", false, {T::missable}, 3),
            row("story", false, {T::storyGuaranteed}, 80), row("grind", false, {T::grind}, 1.5)};
}

QList<AchievementRow> manyRows(int count)
{
    QList<AchievementRow> rows;
    for (int i = 0; i < count; ++i)
        rows.append(row(QStringLiteral("ach%1").arg(i), false, {}, double(i)));
    return rows;
}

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
    struct Case {
        const char* name;
        std::optional<int> focus;
        std::function<void(PlayingNowWorld&)> arrange;
        std::function<void(PlayingNowPage&)> check;
    };
    const Case cases[] = {
        {"no focus", std::nullopt, [](PlayingNowWorld&) {},
         [](PlayingNowPage& page) {
             ASSERT_NE(page.noGameInFocus(), nullptr);
             EXPECT_EQ(page.listView(), nullptr);
         }},
        {"loading", 10, [](PlayingNowWorld& world) { world.gate(10); },
         [](PlayingNowPage& page) {
             EXPECT_TRUE(page.listView()->loadingSpinner()->isVisibleTo(&page));
             EXPECT_FALSE(page.listView()->loadError()->isVisibleTo(&page));
         }},
        {"private profile", 10, [](PlayingNowWorld& world) { world.fail(10, std::make_exception_ptr(SteamProfileNotPublic(10))); },
         [](PlayingNowPage& page) {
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
             EXPECT_EQ(header->progressSummary()->bar()->segments()[0].color, darkPalette.success);
             EXPECT_FALSE(header->reportControls()->isVisibleTo(&page));
             EXPECT_FALSE(list->rowList()->isVisibleTo(&page));
             // "Show achievements" lists every row, rarest first.
             list->perfectGamePanel()->toggleButton()->click();
             EXPECT_EQ(listedApiNames(list), (QStringList{"b", "a", "c"}));
             EXPECT_EQ(list->perfectGamePanel()->toggleButton()->text(), "HIDE ACHIEVEMENTS");
         }},
        {"some locked", 10, [](PlayingNowWorld& world) { world.views[10] = viewOf(10, mixedRows()); },
         [](PlayingNowPage& page) {
             AchievementListView* list = page.listView();
             EXPECT_TRUE(list->remainingSection()->isVisibleTo(&page));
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
    world.fail(10, std::make_exception_ptr(std::runtime_error("boom")));
    PlayingNowPage page(world.container());
    page.resize(1200, 900);
    page.show();
    world.settle();
    EXPECT_EQ(page.listView()->loadError()->messageLabel()->text(), "Something went wrong. Please try again.");

    world.failures.remove(10);
    world.views[10] = viewOf(10, mixedRows());
    page.listView()->loadError()->retryButton()->click();
    world.settle();
    EXPECT_EQ(world.builds[10], 2);
    EXPECT_TRUE(page.listView()->remainingSection()->isVisibleTo(&page));

    // A reload keeps the rows and shows the thin bar; a failed reload keeps the value.
    world.gate(10);
    world.container().invalidate(gameAchievementsProvider(10));
    world.settle();
    EXPECT_TRUE(page.listView()->reloadBar()->isVisibleTo(&page));
    EXPECT_EQ(listedApiNames(page.listView()), (QStringList{"miss", "grind", "story"}));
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
    ASSERT_GT(bar->maximum(), 1500);
    bar->setValue(1500);
    world.settle();
    EXPECT_EQ(world.container().read(scrollOffsetsProvider)->offsetOf(10), 1500);

    world.focus(20);
    world.settle();
    EXPECT_EQ(page.listView()->appId(), 20);
    const int shortMaximum = page.listView()->scrollArea()->verticalScrollBar()->maximum();
    EXPECT_LT(shortMaximum, 1500);

    world.focus(10);
    world.settle();
    EXPECT_EQ(page.listView()->scrollArea()->verticalScrollBar()->value(), 1500);

    // A stored offset beyond what the list can scroll now is clamped, and kept.
    world.container().read(scrollOffsetsProvider)->setOffset(20, 5000);
    world.focus(20);
    world.settle();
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
    ASSERT_EQ(chips.size(), 3);
    EXPECT_EQ(chips[0]->text(), QStringLiteral("MISSABLE \u00B7 1"));
    QTest::mouseClick(chips[0], Qt::LeftButton, {}, chips[0]->rect().center());
    world.settle();
    EXPECT_EQ(world.container().read(hiddenTriageBucketsProvider), (QSet<TriageBucket>{TriageBucket::missable}));
    EXPECT_EQ(listedApiNames(list), (QStringList{"grind", "story"}));
    EXPECT_FALSE(chips[0]->isActive());
    EXPECT_EQ(list->header()->headerContent()->progressSummary()->bar()->segments().size(), 4);
    EXPECT_FALSE(list->remainingSection()->missableWarning()->isHidden());

    // Hiding every bucket leaves the notice and the chips.
    for (TriageFilterChip* chip : {chips[1], chips[2]})
        QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
    world.settle();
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
    EXPECT_EQ(bar->growth(), 0.0);
    clock.advance(std::chrono::milliseconds(249));
    EXPECT_EQ(bar->growth(), 0.0);
    clock.advance(std::chrono::milliseconds(260));
    EXPECT_GT(bar->growth(), 0.0);
    clock.advance(std::chrono::milliseconds(600));
    EXPECT_DOUBLE_EQ(bar->growth(), 1.0);
    const QImage full = bar->grab().toImage();
    EXPECT_EQ(full.pixelColor(1, full.height() / 2), darkPalette.accent) << "the unlocked part starts at the left";
    EXPECT_EQ(full.pixelColor(full.width() - 2, full.height() / 2), darkPalette.tagStory) << "guaranteed ends it";
}
