/*
 * Mounts the Playing-now page the way the program does, inside a main window, engine view, root
 * app and shell, over a PlayingNowWorld whose views, failures and reload gating each test sets.
 * addShellHolders gives the shell's other providers quiet answers, ArrangedPlayingNow builds and
 * tears down the widget tree, and the row and view helpers build achievement lists. show() must
 * run before page() or list() are used. The tests check how load failures appear, how the triage
 * bar moves on a reload, and that opening a full guide keeps the scroll position, the pressed row
 * and keyboard focus where they were.
 */
#include "app/steam/online/SteamProfileNotPublic.h"
#include "app/steam/online/SteamWebApiBackoff.h"
#include "app/sync/loader/GameDataStateError.h"
#include "app/ui/game/AchievementListItem.h"
#include "app/ui/game/AchievementListView.h"
#include "app/ui/game/AchievementSliverList.h"
#include "app/ui/game/FullGuideReveal.h"
#include "app/ui/game/HintSection.h"
#include "app/ui/game/HowToUnlockBlock.h"
#include "app/ui/game/GameHeroHeader.h"
#include "app/ui/game/PlayingNowNotices.h"
#include "app/ui/game/PlayingNowPage.h"
#include "app/ui/game/RemainingSection.h"
#include "app/ui/game/TriageDistributionBar.h"
#include "app/ui/kit/AppNavigation.h"
#include "app/ui/kit/AppRoute.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/TextLabel.h"
#include "app/ui/shell/AppShell.h"
#include "app/ui/shell/RootApp.h"
#include "engine/http/HttpFailure.h"
#include "engine/view/EngineView.h"
#include "tests/app/ui/game/PlayingNowFixture.h"
#include "tests/app/ui/shell/ShellFixture.h"
#include "tests/support/Await.h"
#include "tests/support/FakeSystemAppearance.h"

#include <QApplication>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

// The holders the shell watches besides those of the Playing-now page: a quiet library,
// no platinums, no backfill.
void addShellHolders(Overrides& overrides)
{
    // Each shell provider gets a fixed answer: no running-game refresh, zero backfill, empty
    // platinum and library lists, an account not marked private, a fixed app version, and a
    // scripted unlock toast queue.
    overrides.add(runningGameRefreshProvider, ValueProvider<std::monostate>([](Ref) { return std::monostate(); }))
        .add(backfillProvider, AsyncProvider<int>([](Ref) -> QCoro::Task<int> { co_return 0; }))
        .add(platinumGamesProvider,
             AsyncProvider<QList<OwnedGame>>([](Ref) -> QCoro::Task<QList<OwnedGame>> { co_return QList<OwnedGame>(); }))
        .add(libraryGamesProvider,
             AsyncProvider<QList<OwnedGame>>([](Ref) -> QCoro::Task<QList<OwnedGame>> { co_return QList<OwnedGame>(); }))
        .add(accountPrivateProvider, ValueProvider<bool>([](Ref) { return false; }))
        .add(appVersionProvider, ValueProvider<AppVersion>([](Ref) { return AppVersion{QStringLiteral("1.0"), {}}; }))
        .add(unlockToastQueueProvider,
             NotifierProvider<UnlockToastQueue>([] { return std::make_unique<ScriptedUnlockQueue>(); }));
}

// The Playing-now page where the program puts it: main window, engine view, root app,
// shell, page, by default at 1280 x 800.
class ArrangedPlayingNow {
public:
    // focus is passed to the world unchanged, the shell holders are added to the world's
    // overrides, and the window size defaults to 1280 x 800.
    explicit ArrangedPlayingNow(int focus, QSize size = QSize(1280, 800))
        : world(focus, [](Overrides& overrides) { addShellHolders(overrides); })
        , m_size(size)
    {
    }
    ~ArrangedPlayingNow()
    {
        // The window and its widget tree go first, then the router; both are gone before world,
        // whose container the pages and the router's factory still refer to.
        m_window.reset();
        m_router.reset();
    }

    void show()
    {
        // The library path does not exist, so the view reports a load error; the wait below
        // returns once that error is set, and only then is a root widget given to the view.
        auto* view = new EngineView(QStringLiteral("/nonexistent/libkestrovin-app.so"));
        m_window->setCentralWidget(view);
        spinUntil([&] { return !view->loadError().isEmpty(); });
        Container* container = &world.container();
        // The home route opens a PlayingNowPage on the world's container; any other route gets an
        // empty widget.
        m_router.reset(createAppRouter([container](AppRoute route) -> QWidget* {
            if (route == AppRoute::home)
                return new PlayingNowPage(*container);
            return new QWidget;
        }));
        auto* root = new RootApp(*container, std::make_unique<FakeSystemAppearance>(true));
        root->setContent(new AppShell(*container, *m_router));
        view->setRootWidget(root);
        // The home route is pushed before the window is shown, and the spin below waits until the
        // router's page has built its list view.
        m_router->push(pathOf(AppRoute::home));
        m_window->resize(m_size);
        m_window->show();
        spinUntil([&] { return page() && page()->listView(); });
        world.settle();
    }

    // Null before show() and whenever the current page is not a PlayingNowPage; list() assumes
    // that a page exists.
    PlayingNowPage* page() const { return m_router ? qobject_cast<PlayingNowPage*>(m_router->currentPage()) : nullptr; }
    AchievementListView* list() const { return page()->listView(); }

    QMainWindow* window() const { return m_window.get(); }

    PlayingNowWorld world;

private:
    QSize m_size;
    std::unique_ptr<Router> m_router;
    std::unique_ptr<QMainWindow> m_window = std::make_unique<QMainWindow>();
};

// The display name repeats the API name; only the unlock flag and tags are set, and other fields
// keep their defaults.
AchievementRow arrangedRow(const char* apiName, bool unlocked, QList<AchievementTag> tags = {})
{
    AchievementRow r;
    r.apiName = QString::fromLatin1(apiName);
    r.displayName = r.apiName;
    r.unlocked = unlocked;
    r.tags = std::move(tags);
    return r;
}

GameAchievementsView arrangedView(int appId, QList<AchievementRow> rows)
{
    GameAchievementsView view;
    view.appId = appId;
    view.gameName = QStringLiteral("Quillmere Ferry");
    view.rows = std::move(rows);
    return view;
}

// A game of many rows, each with a short hint and a long guide behind a spoiler guard.
GameAchievementsView guidedView(int appId)
{
    const QString guide = QStringLiteral(
        "Climb the north stair before the second storm, ring the bell twice while the keeper watches from the harbour, "
        "then follow the gulls along the cliff path to the old lighthouse and wait there until dusk.\n"
        "Talk to the keeper again, take the lamp and carry it back down without touching the water.");
    QList<AchievementRow> rows;
    for (int i = 0; i < 9; ++i) {
        // Names are zero-padded to two digits, so i = 3 gives guided_03; every row is missable,
        // with a global percent of 10 + i, from 10 to 18.
        AchievementRow row = arrangedRow(qPrintable(QStringLiteral("guided_%1").arg(i, 2, 10, QLatin1Char('0'))), false,
                                         {AchievementTag::missable});
        row.description = QStringLiteral("Reach the lighthouse.");
        row.globalPercent = 10.0 + i;
        // Each hint has a short text, the shared guide and a light spoiler level, and the test
        // below expects one FullGuideReveal per row from these.
        row.hint = AchievementHint{QStringLiteral("Ring the bell at dawn."), guide, SpoilerLevel::light};
        rows << row;
    }
    return arrangedView(appId, std::move(rows));
}

// Where a widget's top edge is in the scroll area's viewport.
int topInViewport(const AchievementListView* list, const QWidget* widget)
{
    // Maps the widget's origin into viewport coordinates: the value is negative above the visible
    // area and beyond the viewport height below it.
    return widget->mapTo(list->scrollArea()->viewport(), QPoint(0, 0)).y();
}

QColor arrangedPixel(QWidget* widget, QPoint at)
{
    // grab() yields an image at device resolution, so logical coordinates are scaled; at ratio 2,
    // for example, the point (10, 5) reads pixel (20, 10).
    const QImage image = widget->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(int(at.x() * ratio), int(at.y() * ratio));
}

} // namespace

TEST_F(PlayingNowTest, AGameSteamListsWithoutAchievementsShowsTheNoticeWhileOtherFailuresStayErrors)
{
    struct Row {
        const char* name;
        std::exception_ptr failure;
        bool withoutAchievements;
        QString errorMessage;
    };
    // Only the state error with no achievement source leads to the No achievements notice; the
    // transport, private-profile and back-off failures show the load error, and only the transport
    // row checks its message.
    const Row rows[] = {
        {"no source knows a list", std::make_exception_ptr(GameDataStateError(QStringLiteral("No achievement source available for 41"))),
         true, {}},
        {"transport failure",
         std::make_exception_ptr(HttpFailure(HttpFailureKind::connectionError, HttpRequest(), std::nullopt, "down")), false,
         QStringLiteral("Couldn't reach Steam. Check your connection and try again.")},
        {"private profile", std::make_exception_ptr(SteamProfileNotPublic(41)), false, {}},
        {"back-off", std::make_exception_ptr(SteamWebApiBackoff(QStringLiteral("429"))), false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ArrangedPlayingNow arranged(41);
        arranged.world.fail(41, row.failure);
        arranged.show();
        AchievementListView* list = arranged.list();
        PlayingNowPage* page = arranged.page();
        GameHeaderContent* header = list->header()->headerContent();
        // The notice and the load error exclude each other, and no row leaves a spinner.
        EXPECT_EQ(list->noAchievementsNotice()->isVisibleTo(page), row.withoutAchievements);
        EXPECT_EQ(list->loadError()->isVisibleTo(page), !row.withoutAchievements);
        EXPECT_FALSE(list->loadingSpinner()->isVisibleTo(page));
        if (!row.errorMessage.isEmpty()) {
            EXPECT_EQ(list->loadError()->messageLabel()->text(), row.errorMessage);
        }
        if (!row.withoutAchievements)
            continue;
        // With no list, the header hides its count, progress summary and report controls.
        EXPECT_FALSE(header->countLine()->countLabel()->isVisibleTo(page));
        EXPECT_FALSE(header->progressSummary()->isVisibleTo(page));
        EXPECT_FALSE(header->reportControls()->isVisibleTo(page));
        QStringList texts;
        for (const TextLabel* label : list->noAchievementsNotice()->findChildren<TextLabel*>())
            texts << label->text();
        EXPECT_TRUE(texts.contains(QStringLiteral("No achievements"))) << texts.join(QLatin1Char('|')).toStdString();

        // The refresh loop loads the game again: the page stays as it is, with no spinner.
        arranged.world.gate(41);
        // While world.gate(41) is in force this reload is pending, and the page must keep the
        // notice with neither spinner nor error; after world.open(41) the notice must still be
        // shown.
        arranged.world.container().invalidate(gameAchievementsProvider(41));
        arranged.world.settle();
        EXPECT_TRUE(list->noAchievementsNotice()->isVisibleTo(page));
        EXPECT_FALSE(list->loadingSpinner()->isVisibleTo(page));
        EXPECT_FALSE(list->loadError()->isVisibleTo(page));
        arranged.world.open(41);
        arranged.world.settle();
        EXPECT_TRUE(list->noAchievementsNotice()->isVisibleTo(page));
    }
}

TEST_F(PlayingNowTest, AReloadWithOneMoreUnlockKeepsTheBarsWidthAndMovesItsSegments)
{
    using T = AchievementTag;
    ArrangedPlayingNow arranged(42);
    arranged.world.views[42] = arrangedView(42, {arrangedRow("done", true), arrangedRow("miss", false, {T::missable}),
                                                 arrangedRow("story", false, {T::storyGuaranteed}),
                                                 arrangedRow("grind", false, {T::grind})});
    arranged.show();
    // One second lets the bar finish growing to full width before pixels are read.
    clock.advance(std::chrono::milliseconds(1000));
    arranged.world.settle();
    TriageDistributionBar* bar = arranged.list()->header()->headerContent()->progressSummary()->bar();
    ASSERT_DOUBLE_EQ(bar->growth(), 1.0);
    const int middle = bar->height() / 2;
    // One of four rows is unlocked, so the accent fills the first quarter, and a point just past a
    // third falls in the missable segment next to it.
    const QPoint leftThird(bar->width() / 3 + 2, middle);
    EXPECT_EQ(arrangedPixel(bar, QPoint(1, middle)), darkPalette.accent);
    EXPECT_EQ(arrangedPixel(bar, leftThird), darkPalette.tagMissable) << "a quarter unlocked";

    // The missable one is unlocked: the reload brings a list with two of four done.
    arranged.world.views[42].rows[1].unlocked = true;
    // The reload comes only from invalidation; the bar must keep full growth rather than grow
    // again, while the accent now covers half of it and reaches the probe point.
    arranged.world.container().invalidate(gameAchievementsProvider(42));
    arranged.world.settle();
    // With no missable row left, the expected segments drop to three.
    ASSERT_EQ(bar->segments().size(), 3);
    EXPECT_DOUBLE_EQ(bar->growth(), 1.0) << "the bar keeps its width";
    EXPECT_EQ(arrangedPixel(bar, leftThird), darkPalette.accent) << "the unlocked part reaches further";
    EXPECT_EQ(arrangedPixel(bar, QPoint(bar->width() - 2, middle)), darkPalette.tagStory) << "guaranteed still ends it";
}

TEST_F(PlayingNowTest, ShowFullGuideLeavesThePageAndThePressedRowWhereTheyWere)
{
    enum class Press { mouse, keyboard };
    struct Row {
        QSize window;
        Press press;
    };
    // A tall narrow window and a wide short one, each pressed once by mouse and once by keyboard.
    const Row rows[] = {
        {QSize(800, 1190), Press::mouse},
        {QSize(1920, 700), Press::mouse},
        {QSize(800, 1190), Press::keyboard},
        {QSize(1920, 700), Press::keyboard},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.window.width() << "x" << row.window.height()
                                        << (row.press == Press::mouse ? " mouse" : " keyboard"));
        ArrangedPlayingNow arranged(43, row.window);
        arranged.world.views[43] = guidedView(43);
        arranged.show();
        ASSERT_EQ(arranged.window()->size(), row.window);
        AchievementListView* list = arranged.list();
        // Expanding the remaining section opens every row's hint, and 400 ms lets its transition
        // end.
        QTest::mouseClick(list->remainingSection()->header()->toggleButton(), Qt::LeftButton);
        clock.advance(std::chrono::milliseconds(400));
        arranged.world.settle();
        ASSERT_EQ(list->findChildren<FullGuideReveal*>().size(), 9) << "EXPAND ALL opens every row";

        // The page scrolled so that a row's button is in view and the next row's button
        // lies just below the bottom edge.
        const QList<AchievementListItem*> items = list->rowList()->items();
        const auto buttonOf = [](AchievementListItem* item) { return item->howToUnlock()->fullGuide()->revealButton(); };
        QScrollBar* bar = list->scrollArea()->verticalScrollBar();
        const int viewportHeight = list->scrollArea()->viewport()->height();
        // Finds the first row from index 1 whose button top is at least 20 px below the viewport's
        // bottom, so a row before it always exists.
        int next = 1;
        while (next < items.size() && topInViewport(list, buttonOf(items[next])) < viewportHeight + 20)
            ++next;
        ASSERT_LT(next, items.size());
        // Scrolls by the difference so that this button sits exactly 20 px below the bottom; for a
        // viewport of 600 and a top of 900, it scrolls by 280 to a top of 620. The asserts below
        // catch a scroll that was clamped.
        bar->setValue(bar->value() + topInViewport(list, buttonOf(items[next])) - (viewportHeight + 20));
        arranged.world.settle();
        // The row before it is pressed, and its button must lie wholly inside the viewport.
        AchievementListItem* pressed = items[next - 1];
        FullGuideReveal* reveal = pressed->howToUnlock()->fullGuide();
        KitButton* button = reveal->revealButton();
        ASSERT_GE(topInViewport(list, button), 0);
        ASSERT_LE(topInViewport(list, button) + button->height(), viewportHeight);
        ASSERT_GT(topInViewport(list, buttonOf(items[next])), viewportHeight) << "the next button is out of view";

        // The scroll offset and the positions of the pressed row and its reveal are taken before
        // the press and compared right after it and again after the 400 ms transition.
        const int offset = bar->value();
        const int rowTop = topInViewport(list, pressed);
        const int revealTop = topInViewport(list, reveal);
        if (row.press == Press::mouse) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            // A Tab focus reason gives the button keyboard focus, and Space presses it.
            button->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), button);
            QTest::keyClick(button, Qt::Key_Space);
        }
        arranged.world.settle();
        ASSERT_TRUE(reveal->isRevealed());
        EXPECT_EQ(bar->value(), offset) << "at once";
        EXPECT_EQ(topInViewport(list, pressed), rowTop) << "at once";

        clock.advance(std::chrono::milliseconds(400));
        arranged.world.settle();
        EXPECT_EQ(bar->value(), offset) << "after the transition";
        EXPECT_EQ(topInViewport(list, pressed), rowTop) << "after the transition";
        // The guide opens in place of the button, below the short hint.
        ASSERT_TRUE(reveal->guideSection());
        EXPECT_TRUE(reveal->guideSection()->isVisible());
        // The guide section takes the reveal's old top, so nothing above it moves.
        EXPECT_EQ(topInViewport(list, reveal->guideSection()), revealTop);

        if (row.press == Press::keyboard) {
            // The focus stays with the guide just shown, and the tab order goes on from
            // there to the next row's button.
            QWidget* focused = QApplication::focusWidget();
            ASSERT_TRUE(focused);
            EXPECT_TRUE(focused == reveal || reveal->isAncestorOf(focused)) << focused->metaObject()->className();
            // Tab from inside the opened guide must reach the next row's button, the one placed
            // below the viewport.
            QTest::keyClick(focused, Qt::Key_Tab);
            arranged.world.settle();
            EXPECT_EQ(QApplication::focusWidget(), buttonOf(items[next]));
        }
    }
}
