#include "app/steam/online/SteamProfileNotPublic.h"
#include "app/steam/online/SteamWebApiBackoff.h"
#include "app/sync/loader/GameDataStateError.h"
#include "app/ui/game/AchievementListView.h"
#include "app/ui/game/GameHeroHeader.h"
#include "app/ui/game/PlayingNowNotices.h"
#include "app/ui/game/PlayingNowPage.h"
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

#include <QMainWindow>

#include <gtest/gtest.h>

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

// The holders the shell watches besides those of the Playing-now page: a quiet library,
// no platinums, no backfill.
void addShellHolders(Overrides& overrides)
{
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
// shell, page, at 1280 x 800.
class ArrangedPlayingNow {
public:
    explicit ArrangedPlayingNow(int focus)
        : world(focus, [](Overrides& overrides) { addShellHolders(overrides); })
    {
    }
    ~ArrangedPlayingNow()
    {
        m_window.reset();
        m_router.reset();
    }

    void show()
    {
        auto* view = new EngineView(QStringLiteral("/nonexistent/libkestrovin-app.so"));
        m_window->setCentralWidget(view);
        spinUntil([&] { return !view->loadError().isEmpty(); });
        Container* container = &world.container();
        m_router.reset(createAppRouter([container](AppRoute route) -> QWidget* {
            if (route == AppRoute::home)
                return new PlayingNowPage(*container);
            return new QWidget;
        }));
        auto* root = new RootApp(*container, std::make_unique<FakeSystemAppearance>(true));
        root->setContent(new AppShell(*container, *m_router));
        view->setRootWidget(root);
        m_router->push(pathOf(AppRoute::home));
        m_window->resize(1280, 800);
        m_window->show();
        spinUntil([&] { return page() && page()->listView(); });
        world.settle();
    }

    PlayingNowPage* page() const { return m_router ? qobject_cast<PlayingNowPage*>(m_router->currentPage()) : nullptr; }
    AchievementListView* list() const { return page()->listView(); }

    PlayingNowWorld world;

private:
    std::unique_ptr<Router> m_router;
    std::unique_ptr<QMainWindow> m_window = std::make_unique<QMainWindow>();
};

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

QColor arrangedPixel(QWidget* widget, QPoint at)
{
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
        EXPECT_EQ(list->noAchievementsNotice()->isVisibleTo(page), row.withoutAchievements);
        EXPECT_EQ(list->loadError()->isVisibleTo(page), !row.withoutAchievements);
        EXPECT_FALSE(list->loadingSpinner()->isVisibleTo(page));
        if (!row.errorMessage.isEmpty()) {
            EXPECT_EQ(list->loadError()->messageLabel()->text(), row.errorMessage);
        }
        if (!row.withoutAchievements)
            continue;
        EXPECT_FALSE(header->countLine()->countLabel()->isVisibleTo(page));
        EXPECT_FALSE(header->progressSummary()->isVisibleTo(page));
        EXPECT_FALSE(header->reportControls()->isVisibleTo(page));
        QStringList texts;
        for (const TextLabel* label : list->noAchievementsNotice()->findChildren<TextLabel*>())
            texts << label->text();
        EXPECT_TRUE(texts.contains(QStringLiteral("No achievements"))) << texts.join(QLatin1Char('|')).toStdString();

        // The refresh loop loads the game again: the page stays as it is, with no spinner.
        arranged.world.gate(41);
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
    clock.advance(std::chrono::milliseconds(1000));
    arranged.world.settle();
    TriageDistributionBar* bar = arranged.list()->header()->headerContent()->progressSummary()->bar();
    ASSERT_DOUBLE_EQ(bar->growth(), 1.0);
    const int middle = bar->height() / 2;
    const QPoint leftThird(bar->width() / 3 + 2, middle);
    EXPECT_EQ(arrangedPixel(bar, QPoint(1, middle)), darkPalette.accent);
    EXPECT_EQ(arrangedPixel(bar, leftThird), darkPalette.tagMissable) << "a quarter unlocked";

    // The missable one is unlocked: the reload brings a list with two of four done.
    arranged.world.views[42].rows[1].unlocked = true;
    arranged.world.container().invalidate(gameAchievementsProvider(42));
    arranged.world.settle();
    ASSERT_EQ(bar->segments().size(), 3);
    EXPECT_DOUBLE_EQ(bar->growth(), 1.0) << "the bar keeps its width";
    EXPECT_EQ(arrangedPixel(bar, leftThird), darkPalette.accent) << "the unlocked part reaches further";
    EXPECT_EQ(arrangedPixel(bar, QPoint(bar->width() - 2, middle)), darkPalette.tagStory) << "guaranteed still ends it";
}
