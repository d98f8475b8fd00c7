/*
 * Widget tests for the achievement list: rows go into an AchievementSliverList inside a
 * QScrollArea, and the tests click, toggle and scroll it while checking items, chips, hint blocks
 * and icons. The container is built with the fixture's fake icon lookup and loader, which record
 * every name and address asked for in a shared IconWorld, so tests can check which icons were
 * resolved and in what order. A VirtualClock installed through ClockOverride drives the open and
 * close transitions, so heights are read after explicit advances rather than real time. Expansion
 * goes through the expandedAchievementsProvider notifier, directly or by a click, and TearDown
 * checks that every icon load gave its limiter slot back.
 */
#include "app/ui/game/AchievementDescription.h"
#include "app/ui/game/AchievementIcon.h"
#include "app/ui/game/AchievementIconResolver.h"
#include "app/ui/game/AchievementIconSource.h"
#include "app/ui/game/AchievementListItem.h"
#include "app/ui/game/AchievementMetaLine.h"
#include "app/ui/game/AchievementSliverList.h"
#include "app/ui/game/AchievementTagChip.h"
#include "app/ui/game/AchievementTitleLine.h"
#include "app/ui/game/ExpandedAchievementsNotifier.h"
#include "app/ui/game/FullGuideReveal.h"
#include "app/ui/game/HintSection.h"
#include "app/ui/game/HowToUnlockBlock.h"
#include "app/ui/game/NetworkAchievementIcon.h"
#include "app/ui/game/RarityChip.h"
#include "app/ui/game/RowAccentColor.h"
#include "app/ui/game/UnlockDateChip.h"
#include "app/ui/kit/AppPalette.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/AppThemeData.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/TextLabel.h"
#include "engine/async/ClockOverride.h"
#include "engine/async/VirtualClock.h"
#include "tests/app/ui/game/RowFixture.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

using namespace kestrovin;
using namespace std::chrono_literals;
using kestrovin::test::IconWorld;
using kestrovin::test::settleEvents;

namespace {

// Icon names are the api name plus .jpg, which is what the fake lookup matches against
// IconWorld.localFiles; 12.345 percent shows as 12.3%.
AchievementRow makeRow(const QString& apiName, QList<AchievementTag> tags = {}, bool unlocked = false)
{
    AchievementRow row;
    row.apiName = apiName;
    row.displayName = QStringLiteral("Name of ") + apiName;
    row.description = QStringLiteral("Do the thing that ") + apiName + QStringLiteral(" asks for.");
    row.iconName = apiName + QStringLiteral(".jpg");
    row.globalPercent = 12.345;
    row.tags = std::move(tags);
    row.unlocked = unlocked;
    return row;
}

AchievementRow withHint(AchievementRow row, QString shortHint, QString guide, SpoilerLevel spoiler)
{
    row.hint = AchievementHint{std::move(shortHint), std::move(guide), spoiler};
    return row;
}

class RowWidgets : public ::testing::Test {
protected:
    // The scroll area owns the list, so resetting it destroys every item; settling afterwards lets
    // queued events run before the limiter counts are read.
    void TearDown() override
    {
        m_area.reset();
        settleEvents();
        // Every icon gave its slot back.
        EXPECT_EQ(iconLoadLimiter.active(), 0);
        EXPECT_EQ(iconLoadLimiter.waiting(), 0);
    }

    // A list of the rows in a scroll area of the given height, shown and laid out.
    AchievementSliverList* showList(const QList<AchievementRow>& rows, int height = 600)
    {
        m_area = std::make_unique<QScrollArea>();
        m_area->setWidgetResizable(true);
        m_area->resize(720, height);
        auto* list = new AchievementSliverList(m_container);
        list->setRows(570, rows);
        // setWidget hands ownership of the list to the scroll area, so the list is never deleted
        // by hand.
        m_area->setWidget(list);
        m_area->show();
        settleEvents();
        // Rows past the first batch arrive on later event loop turns, so settling repeats until
        // the list reports it is complete.
        while (!list->isComplete())
            settleEvents();
        return list;
    }

    AchievementListItem* item(AchievementSliverList* list, const QString& apiName)
    {
        // Items are keyed by the api name with an ach- prefix, the form the reconciliation test
        // checks.
        return list->itemForKey(QStringLiteral("ach-") + apiName);
    }

    void toggle(const QString& apiName)
    {
        m_container.notifier(expandedAchievementsProvider).toggleExpandedAchievement(apiName);
    }

    // Declaration order matters: the clock is built before ClockOverride takes it, and m_world
    // before m_container, whose overrides capture it. Members are destroyed in reverse, so m_area
    // goes before the container.
    VirtualClock m_clock;
    ClockOverride m_useClock{m_clock};
    std::shared_ptr<IconWorld> m_world = std::make_shared<IconWorld>();
    Container m_container{kestrovin::test::iconOverrides(m_world)};
    std::unique_ptr<QScrollArea> m_area;
};

} // namespace

// Unlocked rows take the border slot whatever their tags; otherwise the first tag found in a fixed
// search order wins, not the first in the row, so online beats dlc, ngPlus beats storyGuaranteed
// and missable beats coop.
TEST(RowAccentColor, FirstTagInSearchOrderElseBorder)
{
    using T = AchievementTag;
    struct Case {
        QList<T> tags;
        bool unlocked;
        PaletteSlot expected;
    };
    const std::vector<Case> cases = {
        {{}, false, &AppPalette::border},
        {{T::missable}, true, &AppPalette::border},
        {{T::dlc, T::online}, false, &AppPalette::tagOther}, // online is searched before dlc
        {{T::storyGuaranteed, T::ngPlus}, false, &AppPalette::tagNgPlus},
        {{T::dlc}, false, &AppPalette::tagDlc},
        {{T::storyGuaranteed}, false, &AppPalette::tagStory},
        {{T::coop, T::missable}, false, &AppPalette::tagMissable},
        {{T::grind}, false, &AppPalette::tagOther},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        AchievementRow row = makeRow(QStringLiteral("A"), cases[i].tags, cases[i].unlocked);
        EXPECT_EQ(rowAccentSlot(row), cases[i].expected) << i;
        // rowAccentColor is the slot read from the given palette through the member pointer.
        EXPECT_EQ(rowAccentColor(row, lightPalette), lightPalette.*cases[i].expected) << i;
    }
}

TEST_F(RowWidgets, AccentFramesTheRowAndChipsKeepTheRowsTagOrder)
{
    AchievementRow row = makeRow(QStringLiteral("A"), {AchievementTag::dlc, AchievementTag::online});
    row.unverifiedTags = {AchievementTag::online};
    AchievementSliverList* list = showList({row});
    AchievementListItem* shown = item(list, QStringLiteral("A"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->accentSlot(), &AppPalette::tagOther);

    QStringList labels;
    QList<bool> unverified;
    // The accent picks tagOther because online is searched first, yet the chips keep the row's own
    // order with DLC first, and only the tag listed in unverifiedTags is marked.
    for (AchievementTagChip* chip : shown->titleLine()->chips()) {
        labels << AchievementTagChip::label(chip->tag());
        unverified << chip->isUnverified();
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("DLC"), QStringLiteral("Online")}));
    EXPECT_EQ(unverified, (QList<bool>{false, true}));

    // The frame's thin border is in the accent colour.
    const QImage picture = shown->grab().toImage();
    // The left edge at mid height and the top edge at mid width both lie on the frame; with no
    // theme attached the expected colour is the dark palette's.
    EXPECT_EQ(QColor(picture.pixel(0, picture.height() / 2)).rgb(), darkPalette.tagOther.rgb());
    EXPECT_EQ(QColor(picture.pixel(picture.width() / 2, 0)).rgb(), darkPalette.tagOther.rgb());
}

TEST_F(RowWidgets, MetaLineShowsTheDayOnlyForAnUnlockedRowWithATime)
{
    // TZ is set to UTC here and unset at the end, so 1709596800 reads as 5 MAR.
    qputenv("TZ", "UTC");
    tzset();
    AchievementRow dated = makeRow(QStringLiteral("D"), {}, true);
    dated.unlockTime = 1709596800;
    AchievementRow undated = makeRow(QStringLiteral("U"), {}, true);
    AchievementRow locked = makeRow(QStringLiteral("L"));
    locked.unlockTime = 1709596800;
    // Clearing the percent hides the rarity chip; the unlock time is set only to show that a
    // locked row ignores it.
    locked.globalPercent.reset();
    AchievementSliverList* list = showList({dated, undated, locked});

    AchievementMetaLine* meta = item(list, QStringLiteral("D"))->metaLine();
    EXPECT_TRUE(meta->dateChip()->isVisible());
    EXPECT_TRUE(meta->divider()->isVisible());
    EXPECT_EQ(meta->dateChip()->text(), QStringLiteral("5 MAR"));
    EXPECT_EQ(meta->rarityChip()->text(), QStringLiteral("12.3%"));
    EXPECT_EQ(meta->rarityChip()->toolTip(), QStringLiteral("12.3% OF PLAYERS"));

    meta = item(list, QStringLiteral("U"))->metaLine();
    EXPECT_FALSE(meta->dateChip()->isVisible());
    EXPECT_FALSE(meta->divider()->isVisible());

    meta = item(list, QStringLiteral("L"))->metaLine();
    EXPECT_FALSE(meta->dateChip()->isVisible()) << "locked rows show no day";
    EXPECT_FALSE(meta->rarityChip()->isVisible()) << "no percent, no chip";
    EXPECT_EQ(meta->rarityChip()->width() * int(meta->rarityChip()->isVisible()), 0);
    qunsetenv("TZ");
    tzset();
}

TEST_F(RowWidgets, ARowWithoutHintHasNoChevronNoTapAndItsRarityLinesUp)
{
    AchievementRow plain = makeRow(QStringLiteral("P"));
    AchievementRow hinted = withHint(makeRow(QStringLiteral("H")), QStringLiteral("Go left"), QString(), SpoilerLevel::none);
    AchievementSliverList* list = showList({plain, hinted});
    AchievementListItem* plainItem = item(list, QStringLiteral("P"));
    AchievementListItem* hintedItem = item(list, QStringLiteral("H"));

    EXPECT_FALSE(plainItem->metaLine()->showsChevron());
    EXPECT_TRUE(hintedItem->metaLine()->showsChevron());
    // The right edge of the rarity chip in row coordinates must be the same with or without a
    // chevron, so a missing chevron does not shift the chip.
    const auto rarityX = [](AchievementListItem* row) {
        return row->metaLine()->rarityChip()->mapTo(row, QPoint(0, 0)).x() + row->metaLine()->rarityChip()->width();
    };
    EXPECT_EQ(rarityX(plainItem), rarityX(hintedItem));

    // A click on a row without a hint leaves the expanded set untouched.
    QTest::mouseClick(plainItem->upperPart(), Qt::LeftButton);
    EXPECT_TRUE(m_container.read(expandedAchievementsProvider).isEmpty());
    EXPECT_FALSE(plainItem->isExpanded());

    // Opening a row without a hint from outside (open all) still shows nothing.
    m_container.notifier(expandedAchievementsProvider).expandAllAchievements({QStringLiteral("P")});
    settleEvents();
    // The key is now in the set, but the item neither opens nor builds a hint block.
    EXPECT_FALSE(plainItem->isExpanded());
    EXPECT_EQ(plainItem->howToUnlock(), nullptr);
}

TEST_F(RowWidgets, ATapOpensOnlyThatRowWithATopAnchoredTransition)
{
    QList<AchievementRow> rows;
    for (int i = 0; i < 5; ++i)
        rows << withHint(makeRow(QStringLiteral("R%1").arg(i)), QStringLiteral("Short %1").arg(i), QString(),
                         SpoilerLevel::none);
    AchievementSliverList* list = showList(rows);
    // Refresh counts taken before the tap prove later that only the tapped row rebuilt.
    std::vector<int> before;
    for (AchievementListItem* row : list->items())
        before.push_back(row->refreshCount());

    AchievementListItem* tapped = item(list, QStringLiteral("R2"));
    QTest::mouseClick(tapped->upperPart(), Qt::LeftButton);
    // The click changes the set at once; the item opens only after the queued events run.
    EXPECT_EQ(m_container.read(expandedAchievementsProvider), QSet<QString>{QStringLiteral("R2")});
    settleEvents();
    EXPECT_TRUE(tapped->isExpanded());
    for (int i = 0; i < 5; ++i) {
        if (i != 2) {
            EXPECT_EQ(list->items()[i]->refreshCount(), before[i]) << i;
        }
    }

    // 180 ms on the engine clock, eased, with the block fixed at the top of the part.
    ASSERT_NE(tapped->howToUnlock(), nullptr);
    const int blockTop = tapped->howToUnlock()->y();
    EXPECT_EQ(tapped->lowerPart()->height(), 0);
    // 48 ms and 96 ms fall inside the 180 ms run, so heights must strictly grow; the last 200 ms
    // step ends it, and by then the part is at least as tall as the block.
    m_clock.advance(48ms);
    const int early = tapped->lowerPart()->height();
    m_clock.advance(48ms);
    const int middle = tapped->lowerPart()->height();
    m_clock.advance(200ms);
    const int full = tapped->lowerPart()->height();
    EXPECT_GT(early, 0);
    EXPECT_GT(middle, early);
    EXPECT_GT(full, middle);
    EXPECT_GE(full, tapped->howToUnlock()->height());
    // The block's y never moves during the run, which is what anchors it at the top while the part
    // grows.
    EXPECT_EQ(tapped->howToUnlock()->y(), blockTop);
    EXPECT_EQ(tapped->howToUnlock()->shortHintSection()->textLabel()->text(), QStringLiteral("Short 2"));

    // A second click closes the row; after 200 ms the part is back to zero height and the block is
    // destroyed, not just hidden.
    QTest::mouseClick(tapped->upperPart(), Qt::LeftButton);
    m_clock.advance(200ms);
    EXPECT_EQ(tapped->lowerPart()->height(), 0);
    EXPECT_EQ(tapped->howToUnlock(), nullptr);
}

TEST_F(RowWidgets, HintBlockCases)
{
    const QString guide = QStringLiteral("The whole way, step by step.");
    // A guide with no short hint and no spoiler level shows the guide at once under the HOW TO
    // UNLOCK caption, with no short hint section.
    AchievementRow guideOnly = withHint(makeRow(QStringLiteral("G")), QString(), guide, SpoilerLevel::none);
    // With a light spoiler level the short hint shows, but the guide waits behind a reveal button
    // beside a spoiler warning.
    AchievementRow guarded = withHint(makeRow(QStringLiteral("S")), QStringLiteral("Look up"), guide, SpoilerLevel::light);
    AchievementSliverList* list = showList({guideOnly, guarded});

    toggle(QStringLiteral("G"));
    settleEvents();
    HowToUnlockBlock* block = item(list, QStringLiteral("G"))->howToUnlock();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->shortHintSection(), nullptr);
    ASSERT_NE(block->fullGuide()->guideSection(), nullptr);
    EXPECT_EQ(block->fullGuide()->guideSection()->captionLabel()->text(), QStringLiteral("HOW TO UNLOCK"));
    EXPECT_EQ(block->fullGuide()->guideSection()->textLabel()->text(), guide);

    AchievementListItem* guardedItem = item(list, QStringLiteral("S"));
    toggle(QStringLiteral("S"));
    settleEvents();
    block = guardedItem->howToUnlock();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->shortHintSection()->captionLabel()->text(), QStringLiteral("HOW TO UNLOCK"));
    EXPECT_EQ(block->shortHintSection()->textLabel()->text(), QStringLiteral("Look up"));
    ASSERT_NE(block->fullGuide()->revealButton(), nullptr);
    EXPECT_EQ(block->fullGuide()->guideSection(), nullptr);
    EXPECT_TRUE(block->fullGuide()->findChildren<TextLabel*>().size() >= 1);
    bool warned = false;
    for (TextLabel* label : block->fullGuide()->findChildren<TextLabel*>())
        warned |= label->text() == QStringLiteral("May contain spoilers");
    EXPECT_TRUE(warned);

    // Runs the 180 ms opening to its end before the reveal button is clicked.
    m_clock.advance(200ms);
    QTest::mouseClick(block->fullGuide()->revealButton(), Qt::LeftButton);
    settleEvents();
    EXPECT_TRUE(block->fullGuide()->isRevealed());
    ASSERT_NE(block->fullGuide()->guideSection(), nullptr);
    EXPECT_EQ(block->fullGuide()->guideSection()->textLabel()->text(), guide);

    // Closing drops the block; the next opening starts hidden again.
    toggle(QStringLiteral("S"));
    m_clock.advance(200ms);
    EXPECT_EQ(guardedItem->howToUnlock(), nullptr);
    toggle(QStringLiteral("S"));
    settleEvents();
    ASSERT_NE(guardedItem->howToUnlock(), nullptr);
    EXPECT_FALSE(guardedItem->howToUnlock()->fullGuide()->isRevealed());
    EXPECT_NE(guardedItem->howToUnlock()->fullGuide()->revealButton(), nullptr);
}

TEST_F(RowWidgets, NewRowsAreReconciledByKey)
{
    AchievementSliverList* list = showList({makeRow(QStringLiteral("A")), makeRow(QStringLiteral("B")),
                                            makeRow(QStringLiteral("C"))});
    // QPointer turns null when its item is deleted, which is how the test sees that B's item went
    // away.
    QPointer<AchievementListItem> a = item(list, QStringLiteral("A"));
    QPointer<AchievementListItem> b = item(list, QStringLiteral("B"));
    QPointer<AchievementListItem> c = item(list, QStringLiteral("C"));
    const int aRefreshes = a->refreshCount();
    const int cRefreshes = c->refreshCount();

    AchievementRow changedC = makeRow(QStringLiteral("C"), {}, true);
    // The new list puts C before A, drops B and adds D; C differs from before only in being
    // unlocked.
    list->setRows(570, {changedC, makeRow(QStringLiteral("A")), makeRow(QStringLiteral("D"))});
    settleEvents();

    EXPECT_TRUE(b.isNull()) << "a row that went takes its item with it";
    ASSERT_EQ(list->items().size(), 3);
    EXPECT_EQ(list->items()[0], c.data());
    EXPECT_EQ(list->items()[1], a.data());
    EXPECT_EQ(list->items()[2]->key(), QStringLiteral("ach-D"));
    EXPECT_EQ(a->refreshCount(), aRefreshes) << "an equal row is left alone";
    EXPECT_GT(c->refreshCount(), cRefreshes);
    EXPECT_TRUE(c->row().unlocked);
    // Items are laid out top to bottom in the new row order.
    EXPECT_LT(c->y(), a->y());
    EXPECT_LT(a->y(), list->items()[2]->y());
}

TEST_F(RowWidgets, IconsResolveOnlyNearTheViewportInRowOrder)
{
    QList<AchievementRow> rows;
    for (int i = 0; i < 500; ++i) {
        // Zero-padded numbers make the icon file names sort in row order, so a sorted copy equal
        // to the load list means loads were asked top down.
        AchievementRow row = makeRow(QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0')));
        rows << row;
    }
    AchievementSliverList* list = showList(rows, 600);
    QWidget* viewport = m_area->viewport();

    // A row is in the band when it overlaps the viewport widened by iconBand above and below;
    // exactly those rows may hold a resolver.
    const auto checkBand = [&] {
        int live = 0;
        for (AchievementListItem* row : list->items()) {
            const int top = row->mapTo(viewport, QPoint(0, 0)).y();
            const bool near = top + row->height() > -AchievementSliverList::iconBand
                && top < viewport->height() + AchievementSliverList::iconBand;
            EXPECT_EQ(row->icon()->resolver() != nullptr, near) << row->key().toStdString() << " at " << top;
            live += near ? 1 : 0;
        }
        return live;
    };
    const int live = checkBand();
    EXPECT_GT(live, 0);
    // Far fewer than the 500 items hold a resolver, so the band limits the work.
    EXPECT_LT(live, 100);

    // Loads were asked top down, and only for rows in the band.
    QStringList asked;
    for (const QUrl& url : m_world->loads)
        asked << url.fileName();
    QStringList sorted = asked;
    sorted.sort();
    EXPECT_EQ(asked, sorted);
    // No load is asked for outside the band, and at least as many as the limiter lets run at once
    // have been asked, or every live one when fewer are live.
    EXPECT_LE(asked.size(), live);
    EXPECT_GE(asked.size(), qMin(live, IconLoadLimiter::maxSlots));

    QPointer<AchievementListItem> first = list->items().first();
    // Scrolling to the bottom moves the band: the first item gives up its resolver and the last
    // one gains one.
    m_area->verticalScrollBar()->setValue(m_area->verticalScrollBar()->maximum());
    settleEvents();
    checkBand();
    EXPECT_EQ(first->icon()->resolver(), nullptr);
    EXPECT_NE(list->items().last()->icon()->resolver(), nullptr);
}

TEST_F(RowWidgets, ManyNewRowsArriveInBatchesAndKeptItemsStayPut)
{
    QList<AchievementRow> rows;
    for (int i = 0; i < 100; ++i)
        rows << makeRow(QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0')));
    // Built by hand instead of through showList, so the state right after setRows can be seen
    // before the later batches come in.
    m_area = std::make_unique<QScrollArea>();
    m_area->setWidgetResizable(true);
    auto* list = new AchievementSliverList(m_container);
    m_area->setWidget(list);
    m_area->show();
    int completions = 0;
    QObject::connect(list, &AchievementSliverList::completed, [&] { ++completions; });

    list->setRows(570, rows);
    // setRows adds only firstBatch items at once; the rest come on later event loop turns, and
    // completed fires once all are in.
    EXPECT_EQ(list->items().size(), AchievementSliverList::firstBatch) << "a screenful at once";
    EXPECT_FALSE(list->isComplete());
    settleEvents();
    ASSERT_TRUE(list->isComplete());
    EXPECT_EQ(list->items().size(), 100);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(list->items().first()->row().apiName, QStringLiteral("R000"));
    EXPECT_EQ(list->items().last()->row().apiName, QStringLiteral("R099"));

    // Kept rows keep their items at once; only the new ones wait for a batch.
    const QList<AchievementListItem*> before = list->items();
    QList<AchievementRow> more;
    for (int i = 0; i < 60; ++i)
        more << makeRow(QStringLiteral("N%1").arg(i, 3, 10, QLatin1Char('0')));
    // Sixty new rows go in front of the hundred kept ones.
    list->setRows(570, more + rows);
    EXPECT_EQ(list->items().size(), 100 + AchievementSliverList::firstBatch);
    // Right after setRows the kept items are already there, the same objects in the same order,
    // behind only the first batch of new items.
    EXPECT_EQ(list->items().mid(AchievementSliverList::firstBatch), before);
    settleEvents();
    EXPECT_EQ(list->items().size(), 160);
    EXPECT_EQ(list->items().mid(60), before);
    // The second setRows that finishes gives one more completion.
    EXPECT_EQ(completions, 2);
}

TEST_F(RowWidgets, IconSourcesLocalUndecodableAndNetwork)
{
    // broken.jpg has a local file that fails to decode, so its icon keeps the local status but
    // shows the network child; remote has no local file and goes to the network; none has no icon
    // name at all.
    m_world->localFiles = {QStringLiteral("local.jpg"), QStringLiteral("broken.jpg")};
    m_world->undecodable = {QStringLiteral("broken.jpg")};
    AchievementRow local = makeRow(QStringLiteral("local"));
    AchievementRow broken = makeRow(QStringLiteral("broken"));
    AchievementRow remote = makeRow(QStringLiteral("remote"), {}, true);
    AchievementRow none = makeRow(QStringLiteral("none"));
    none.iconName.reset();
    AchievementSliverList* list = showList({local, broken, remote, none});
    settleEvents();

    AchievementIcon* icon = item(list, QStringLiteral("local"))->icon();
    EXPECT_EQ(icon->status(), AchievementIconStatus::local);
    EXPECT_TRUE(icon->showsLocalImage());
    // A locked row's icon is grey at 65 %: the red image shows grey.
    const QColor sampled = icon->grab().toImage().pixelColor(icon->width() / 2, icon->height() / 2);
    EXPECT_NEAR(sampled.red(), sampled.green(), 2);
    EXPECT_NEAR(sampled.green(), sampled.blue(), 2);

    icon = item(list, QStringLiteral("broken"))->icon();
    EXPECT_EQ(icon->status(), AchievementIconStatus::local);
    EXPECT_NE(qobject_cast<NetworkAchievementIcon*>(icon->shownChild()), nullptr);

    icon = item(list, QStringLiteral("remote"))->icon();
    EXPECT_EQ(icon->status(), AchievementIconStatus::network);
    auto* network = qobject_cast<NetworkAchievementIcon*>(icon->shownChild());
    ASSERT_NE(network, nullptr);
    EXPECT_TRUE(network->hasImage());
    EXPECT_EQ(network->grab().toImage().pixelColor(17, 17).rgb(), m_world->colour.rgb()) << "unlocked keeps its colour";

    icon = item(list, QStringLiteral("none"))->icon();
    EXPECT_EQ(icon->status(), AchievementIconStatus::placeholder);

    // The row without an icon name is never looked up, so only three names reach the lookup.
    EXPECT_EQ(m_world->lookedUp, (QStringList{QStringLiteral("local.jpg"), QStringLiteral("broken.jpg"),
                                              QStringLiteral("remote.jpg")}));
    QStringList networkNames;
    // Leaving out file URLs keeps broken.jpg, which went to the network after its local file
    // failed to decode, and remote.jpg.
    for (const QUrl& url : m_world->loads) {
        if (!url.isLocalFile())
            networkNames << url.fileName();
    }
    EXPECT_EQ(networkNames, (QStringList{QStringLiteral("broken.jpg"), QStringLiteral("remote.jpg")}));
}

TEST_F(RowWidgets, AnIconKeepsItsResolverUntilItsNameChanges)
{
    AchievementRow row = makeRow(QStringLiteral("odd"));
    row.iconName = QStringLiteral("x?y#z%.jpg");
    AchievementSliverList* list = showList({row});
    AchievementIcon* icon = item(list, QStringLiteral("odd"))->icon();
    ASSERT_NE(icon->resolver(), nullptr);
    const AchievementIconResolver* before = icon->resolver();
    ASSERT_EQ(m_world->loads.size(), 1);
    EXPECT_EQ(m_world->loads[0], achievementIconUrl(570, row.iconName));
    // ?, # and % would start a query, a fragment or an escape if left raw; the empty query and
    // fragment show the address keeps them inside the path.
    EXPECT_TRUE(m_world->loads[0].query().isEmpty());
    EXPECT_TRUE(m_world->loads[0].fragment().isEmpty());

    // Unlocking changes the row but not the icon name, so the same resolver stays and nothing is
    // loaded again.
    row.unlocked = true;
    list->setRows(570, {row});
    settleEvents();
    EXPECT_EQ(icon->resolver(), before) << "unlocking alone keeps the resolver";
    EXPECT_EQ(m_world->loads.size(), 1) << "and loads nothing again";

    // Only a new icon name replaces the resolver, and the new name is then loaded.
    row.iconName = QStringLiteral("new.jpg");
    list->setRows(570, {row});
    settleEvents();
    ASSERT_NE(icon->resolver(), nullptr);
    EXPECT_EQ(icon->resolver()->iconName(), QStringLiteral("new.jpg"));
    EXPECT_EQ(m_world->loads.last().fileName(), QStringLiteral("new.jpg"));
}

namespace {

// `over` laid at `opacity` on the opaque `under`.
QColor blended(const QColor& under, const QColor& over, qreal opacity)
{
    // Per channel linear mix rounded to the nearest integer: under 255 and over 74 at 0.65 give
    // 255 × 0.35 + 74 × 0.65 = 137.35, so 137.
    auto mix = [opacity](int a, int b) { return int(std::lround(a * (1 - opacity) + b * opacity)); };
    return QColor(mix(under.red(), over.red()), mix(under.green(), over.green()), mix(under.blue(), over.blue()));
}

QColor greyOf(const QColor& colour)
{
    // Luminance weights that add up to 1; the fixture's red (200, 40, 40) gives 42.52 + 28.608 +
    // 2.888 = 74.016, so grey 74.
    const int grey = int(std::lround(0.2126 * colour.red() + 0.7152 * colour.green() + 0.0722 * colour.blue()));
    return QColor(grey, grey, grey);
}

bool near(const QColor& a, const QColor& b)
{
    // Allows 2 per channel for rounding in painting and ignores alpha.
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
}

} // namespace

TEST_F(RowWidgets, ALockedIconIsDimmedAsOneLayerOverTheRow)
{
    m_world->localFiles = {QStringLiteral("local.jpg")};
    AchievementRow none = makeRow(QStringLiteral("none"));
    none.iconName.reset();
    const QList<AchievementRow> rows = {none, makeRow(QStringLiteral("local")), makeRow(QStringLiteral("remote")),
                                        makeRow(QStringLiteral("open"), {}, true)};
    struct Case {
        const char* apiName;
        bool placeholder; // the box's own colour, else the red picture, at the sampled point
        bool locked;
    };
    const Case cases[] = {
        {"none", true, true},
        {"local", false, true},
        {"remote", false, true},
        {"open", false, false},
    };
    // In the light theme the box's colour stands well apart from the row's.
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        AchievementSliverList* list = showList(rows);
        // The theme is attached after the list is shown, and settling lets the rows repaint in its
        // palette before they are grabbed.
        AppTheme theme(dark ? buildDarkTheme() : buildLightTheme());
        theme.attachTo(m_area.get());
        settleEvents();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.apiName);
            AchievementListItem* row = item(list, QString::fromLatin1(c.apiName));
            const QImage shown = row->grab().toImage();
            AchievementIcon* icon = row->icon();
            // The placeholder box paints the row palette's surfaceMuted; the others paint the fake
            // loader's colour.
            const QColor content = c.placeholder ? paletteOf(row).surfaceMuted : m_world->colour;
            // Beside the icon the row's own background; in the box, away from any glyph.
            const QColor background = shown.pixelColor(icon->mapTo(row, QPoint(-4, 17)));
            const QColor sampled = shown.pixelColor(icon->mapTo(row, QPoint(4, 17)));
            // A locked icon must equal the grey of its content laid once at 0.65 over the sampled
            // background, so grey 74 over a background of 255 gives 137; an unlocked one shows its
            // content unchanged.
            const QColor expected = c.locked ? blended(background, greyOf(content), 0.65) : content;
            EXPECT_TRUE(near(sampled, expected)) << sampled.name().toStdString() << " is not " << expected.name().toStdString();
        }
        m_area.reset(); // before the theme it follows
        settleEvents();
    }
}

TEST_F(RowWidgets, ARowReopenedWhileItClosesStartsWithTheGuideHidden)
{
    const QString guide = QStringLiteral("The whole way, step by step.");
    AchievementRow guarded = withHint(makeRow(QStringLiteral("S")), QStringLiteral("Look up"), guide, SpoilerLevel::light);
    AchievementSliverList* list = showList({guarded});
    AchievementListItem* row = item(list, QStringLiteral("S"));
    toggle(QStringLiteral("S"));
    settleEvents();
    m_clock.advance(200ms);
    QTest::mouseClick(row->howToUnlock()->fullGuide()->revealButton(), Qt::LeftButton);
    settleEvents();
    ASSERT_TRUE(row->howToUnlock()->fullGuide()->isRevealed());

    // Each reopen comes before the 180 ms close has finished, at 0, 60 and 170 ms, and must still
    // start with the guide hidden.
    for (const auto within : {0ms, 60ms, 170ms}) {
        SCOPED_TRACE(within.count());
        toggle(QStringLiteral("S"));
        settleEvents();
        m_clock.advance(within);
        toggle(QStringLiteral("S"));
        settleEvents();
        ASSERT_NE(row->howToUnlock(), nullptr);
        EXPECT_FALSE(row->howToUnlock()->fullGuide()->isRevealed());
        ASSERT_NE(row->howToUnlock()->fullGuide()->revealButton(), nullptr);
        m_clock.advance(200ms);
        EXPECT_GE(row->lowerPart()->height(), row->howToUnlock()->height());
        // Revealing the guide again after the opening ends sets up the next pass to close a row
        // whose guide is revealed.
        QTest::mouseClick(row->howToUnlock()->fullGuide()->revealButton(), Qt::LeftButton);
        settleEvents();
    }
}

TEST_F(RowWidgets, TheSpoilerWarningIsSmallMutedMonoPrintAsWritten)
{
    AchievementRow guarded = withHint(makeRow(QStringLiteral("S")), QStringLiteral("Look up"),
                                      QStringLiteral("The guide."), SpoilerLevel::heavy);
    AchievementSliverList* list = showList({guarded});
    toggle(QStringLiteral("S"));
    settleEvents();
    TextLabel* warning = nullptr;
    for (TextLabel* label : item(list, QStringLiteral("S"))->howToUnlock()->fullGuide()->findChildren<TextLabel*>()) {
        if (label->text() == QStringLiteral("May contain spoilers"))
            warning = label;
    }
    ASSERT_NE(warning, nullptr);
    // The painted text equals the source text, so the warning is shown as written.
    EXPECT_EQ(warning->shownText(), QStringLiteral("May contain spoilers"));
    // Family, point size and colour slot are compared with the shared mono family, the label type
    // role and the muted palette slot.
    EXPECT_EQ(warning->textFont().family(), QString::fromLatin1(monoFamily));
    EXPECT_EQ(warning->textFont().pointSizeF(), typeFont(TypeRole::label).pointSizeF());
    EXPECT_EQ(warning->colorSlot(), &AppPalette::textMuted);
}
