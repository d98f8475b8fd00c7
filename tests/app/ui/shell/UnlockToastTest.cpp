/*
 * Tests for the unlock toast overlay and its parts. The overlay reads rows from the container's
 * unlock queue, shows one card at a time on the fixture's virtual clock, and a shown row stays in
 * the queue until its card ends. The tests check the card's place, look and click-through, the
 * transform over a card's life, the providers the overlay keeps alive, the focus it follows from
 * start, and the playing-now badge. The last test drives the real queue through a
 * game-achievements reload. Call makeOverlay before putting rows so the overlay watches the queue.
 */
#include "app/core/SettingsNotifier.h"
#include "app/steam/local/LocalSteamHolders.h"
#include "app/sync/follow/FocusHolders.h"
#include "app/sync/loader/GameDataHolders.h"
#include "app/ui/game/PlayingNowNotices.h"
#include "app/ui/kit/AnimationController.h"
#include "app/ui/kit/IconView.h"
#include "app/ui/kit/Icons.h"
#include "app/ui/kit/PlayingNowBadge.h"
#include "app/ui/shell/UnlockToastCard.h"
#include "app/ui/shell/UnlockToastOverlay.h"
#include "engine/async/KeptAlive.h"
#include "engine/canvas/GlowMask.h"
#include "tests/app/ui/kit/PixelProbe.h"
#include "tests/app/ui/shell/ShellFixture.h"
#include "tests/support/Await.h"

#include <QPainter>
#include <QTest>

using namespace kestrovin;
using namespace kestrovin::test;
using namespace std::chrono_literals;

namespace {

class UnlockToastTest : public ShellTest {
protected:
    // The page is created before the overlay, so as the later sibling the overlay stacks above it;
    // the click-through test needs that page underneath. Both are owned by m_root.
    UnlockToastOverlay& makeOverlay()
    {
        m_page = new QWidget(&m_root);
        m_page->setGeometry(m_root.rect());
        m_overlay = new UnlockToastOverlay(m_container, &m_root);
        m_root.show();
        QCoreApplication::processEvents();
        return *m_overlay;
    }

    // Returns an empty string while no card is current.
    QString shownName() const { return m_overlay->current() ? m_overlay->current()->displayName : QString(); }

    QWidget* m_page = nullptr;
    UnlockToastOverlay* m_overlay = nullptr;
};

// Each card lives 3.6 s. At 1800 ms it is halfway, t = 0.5, where the transform is fully opaque. A
// further 1808 ms ends it at 3608 ms and the next row takes over.
TEST_F(UnlockToastTest, ThreeUnlocksShowOneAfterTheOtherInQueueOrder)
{
    UnlockToastOverlay& overlay = makeOverlay();
    EXPECT_FALSE(overlay.isVisible());
    // All three rows arrive at once. Only the first is shown and the other two wait their turn.
    queue().put({unlockedRow("A", "First"), unlockedRow("B", "Second"), unlockedRow("C", "Third")});
    QCoreApplication::processEvents();

    for (const char* name : {"First", "Second", "Third"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(shownName(), QString::fromLatin1(name));
        EXPECT_TRUE(overlay.isVisible());
        EXPECT_EQ(overlay.card()->nameParagraph().lines().value(0).text, QString::fromLatin1(name));
        m_clock.advance(1800ms);
        EXPECT_EQ(shownName(), QString::fromLatin1(name));
        EXPECT_NEAR(overlay.card()->transform().opacity, 1, 1e-9);
        m_clock.advance(1808ms); // the first frame past 3.6 s
    }
    EXPECT_EQ(overlay.current(), std::nullopt);
    EXPECT_FALSE(overlay.isVisible());
    // Every row was taken off the queue once its card ended.
    EXPECT_TRUE(m_container.read(unlockToastQueueProvider).isEmpty());
}

// Trace: Alpha shows from 0 ms to 3608 ms and Beta from 3608 ms to 7208 ms. Gamma starts at 7208
// ms, and at 7224 ms it has run 16 ms, so its controller reads 16/3600. Queue size 1 while Beta
// shows is Beta itself; after Gamma starts, only Gamma is left.
TEST_F(UnlockToastTest, ARowArrivingMidToastWaitsAndAReplacedQueueLosesNothing)
{
    UnlockToastOverlay& overlay = makeOverlay();
    queue().put({unlockedRow("A", "Alpha")});
    m_clock.advance(1000ms);
    // The queue changes under the card: the shown row is gone from it, B waits.
    queue().put({unlockedRow("B", "Beta")});
    EXPECT_EQ(shownName(), QStringLiteral("Alpha"));
    m_clock.advance(2608ms);
    EXPECT_EQ(shownName(), QStringLiteral("Beta"));
    EXPECT_EQ(m_container.read(unlockToastQueueProvider).size(), 1);
    // One more arrives while B shows.
    queue().put({unlockedRow("B", "Beta"), unlockedRow("C", "Gamma")});
    m_clock.advance(3616ms);
    EXPECT_EQ(shownName(), QStringLiteral("Gamma"));
    EXPECT_EQ(m_container.read(unlockToastQueueProvider).size(), 1);
    EXPECT_NEAR(overlay.controller()->value(), 16.0 / 3600.0, 1e-9);
}

// The long name is cut to two lines with an exceeded flag. The card box is centred within 1 px,
// sits topOffset below the top, and the root's child at its centre is the page.
TEST_F(UnlockToastTest, CardSitsCentredUnderTheTopAndLetsClicksThrough)
{
    UnlockToastOverlay& overlay = makeOverlay();
    queue().put({unlockedRow("A", "A name long enough to need more than the two lines a card has room for, and then a good many more words besides, so it is cut")});
    // 720 ms is t = 0.2 of the 3.6 s life, past the entry, which ends at t = 0.1 (360 ms). The
    // card is at full size with no offset.
    m_clock.advance(720ms);
    const QMargins outer = UnlockToastCard::outerMargins();
    // The overlay's geometry minus the card's outer margins gives the card's own box in root
    // coordinates.
    const QRect box = overlay.geometry().marginsRemoved(outer);
    EXPECT_LE(box.width(), UnlockToastCard::maxWidth);
    EXPECT_EQ(box.top(), UnlockToastOverlay::topOffset);
    EXPECT_NEAR(box.center().x(), m_root.width() / 2, 1);
    EXPECT_EQ(overlay.card()->nameParagraph().lines().size(), 2);
    EXPECT_TRUE(overlay.card()->nameParagraph().didExceedMaxLines());

    // The card is painted in `success` at its centre.
    const QImage painted = overlay.grab().toImage();
    // Box centre converted into the grabbed image's coordinates, which start at the overlay's
    // top-left.
    const QPoint centre = box.center() - overlay.geometry().topLeft();
    // 4 px inside the box's left edge on its middle row, a spot expected to hold the bare fill.
    EXPECT_EQ(painted.pixelColor(centre.x() - box.width() / 2 + 4, centre.y()), paletteOf(&overlay).success);

    // A click on the card's centre is delivered to the page under it: the overlay and
    // the card are not hit.
    EXPECT_EQ(m_root.childAt(box.center()), m_page);
}

// The mark is drawn alone, and only its alpha matters. Fully inked pixels must show onSuccess on
// the card and fully bare ones success, within 3. Antialiased edges are skipped. More than 20 of
// each keeps the check from passing on an empty or misplaced icon.
TEST_F(UnlockToastTest, TheCardCarriesThePerfectGameMark)
{
    // The mark of the Perfect Game panel, drawn alone at the card's icon size.
    PerfectGamePanel panel({});
    IconView* mark = panel.findChild<IconView*>();
    ASSERT_NE(mark, nullptr);
    UnlockToastOverlay& overlay = makeOverlay();
    queue().put({unlockedRow("A", "First")});
    m_clock.advance(720ms); // settled: full size, opaque
    UnlockToastCard* card = overlay.card();
    const QRectF iconRect = card->iconRect();
    QImage alone(iconRect.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    alone.fill(Qt::transparent);
    {
        QPainter painter(&alone);
        painter.setRenderHint(QPainter::Antialiasing);
        // Drawn in black: only the coverage (alpha) of each pixel is read afterwards.
        paintIcon(painter, mark->iconRole(), QRectF(QPointF(0, 0), iconRect.size()), Qt::black);
    }

    const QImage shown = card->grab().toImage();
    const AppPalette& palette = paletteOf(card);
    int inked = 0;
    int bare = 0;
    for (int y = 0; y < alone.height(); ++y) {
        for (int x = 0; x < alone.width(); ++x) {
            const int alpha = qAlpha(alone.pixel(x, y));
            const QColor at = shown.pixelColor(iconRect.topLeft().toPoint() + QPoint(x, y));
            if (alpha == 255) {
                ++inked;
                EXPECT_TRUE(colorNear(at, palette.onSuccess, 3)) << x << "," << y;
            } else if (alpha == 0) {
                ++bare;
                EXPECT_TRUE(colorNear(at, palette.success, 3)) << x << "," << y;
            }
        }
    }
    EXPECT_GT(inked, 20);
    EXPECT_GT(bare, 20);
}

// Worked row at t = 0.05: e = 1.06755, so scale = 0.92 + 0.08 × 1.06755 ≈ 1.0054 and dy = (1 −
// 1.06755) × −36 ≈ +2.43. Opacity falls linearly from 0.88 to 1, giving 0.5 at 0.94.
TEST_F(UnlockToastTest, TransformTable)
{
    const qreal eHalf = 1.06755; // the entry curve at 0.5, overshooting
    const struct {
        qreal t, opacity, scale, dy;
    } rows[] = {
        {0, 0, 0.92, -36},
        {0.05, 0.5, 0.92 + 0.08 * eHalf, (1 - eHalf) * -36},
        {0.1, 1, 1, 0},
        {0.5, 1, 1, 0},
        {0.88, 1, 1, 0},
        {0.94, 0.5, 1, 0},
        {1, 0, 1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.t);
        const UnlockToastTransform at = unlockToastTransform(row.t);
        EXPECT_NEAR(at.opacity, row.opacity, 1e-9);
        EXPECT_NEAR(at.scale, row.scale, 1e-3);
        EXPECT_NEAR(at.dy, row.dy, 0.05);
    }
    EXPECT_GT(unlockToastTransform(0.05).dy, 0); // below its place on the way in
}

// Creating the overlay builds both providers once. While it watches, each invalidation disposes
// the old build and builds again. After deletion nothing watches, so invalidations leave the build
// counts at 2.
TEST_F(UnlockToastTest, TheOverlayKeepsTheRefreshLoopAndTheBackfillAliveUntilItGoes)
{
    makeOverlay();
    EXPECT_EQ(m_script->refreshBuilds, 1);
    EXPECT_EQ(m_script->backfillBuilds, 1);
    // Watched: an invalidation rebuilds at once, disposing the old build.
    m_container.invalidate(runningGameRefreshProvider);
    m_container.invalidate(backfillProvider);
    EXPECT_EQ(m_script->refreshDisposes, 1);
    EXPECT_EQ(m_script->backfillDisposes, 1);
    EXPECT_EQ(m_script->refreshBuilds, 2);

    delete m_overlay;
    m_container.invalidate(runningGameRefreshProvider);
    m_container.invalidate(backfillProvider);
    // Nobody watches any more: nothing is rebuilt.
    EXPECT_EQ(m_script->refreshBuilds, 2);
    EXPECT_EQ(m_script->backfillBuilds, 2);
}

// A fresh container whose local snapshot waits on a promise, so the snapshot can arrive after the
// overlay has started.
TEST_F(UnlockToastTest, TheOverlayFollowsTheFocusFromStartSoTheFirstLocalSnapshotChoosesTheGame)
{
    auto arrival = std::make_shared<QPromise<LocalSteamSnapshot>>();
    arrival->start();
    Overrides overrides = overridesFor(m_script, m_source);
    overrides.add(localSteamSnapshotProvider,
                  AsyncProvider<LocalSteamSnapshot>(keptAlive([arrival](Ref) -> QCoro::Task<LocalSteamSnapshot> {
                      QFuture<LocalSteamSnapshot> arriving = arrival->future();
                      co_return co_await arriving;
                  })));
    Container container(std::move(overrides));
    auto* overlay = new UnlockToastOverlay(container, &m_root);

    // The snapshot arrives after start, before anyone opened Playing now.
    LocalSteamSnapshot local;
    // The fourth fields are 100, 300, 300 and none. The test expects game 20, one of the two at
    // 300, to be focused and saved as last opened.
    local.installedGames = {InstalledGame{10, QStringLiteral("Ten"), QStringLiteral("ten"), 100},
                            InstalledGame{20, QStringLiteral("Twenty"), QStringLiteral("twenty"), 300},
                            InstalledGame{30, QStringLiteral("Thirty"), QStringLiteral("thirty"), 300},
                            InstalledGame{40, QStringLiteral("Forty"), QStringLiteral("forty"), std::nullopt}};
    arrival->addResult(local);
    arrival->finish();
    EXPECT_TRUE(spinUntil([&] { return container.read(focusedGameProvider) == std::optional<int>(20); }));
    EXPECT_EQ(container.read(settingsProvider).lastOpenedAppId, 20);
    // Deleted here because the overlay refers to the local container, which is destroyed at the
    // end of the test while m_root still owns the overlay.
    delete overlay;
}

// ---- The playing-now badge ----

TEST_F(UnlockToastTest, BadgeFormsAndPulse)
{
    // Pulse 0 gives dot opacity 1 and glow 0.15; pulse 1 gives 0.35 and 0.6.
    for (const qreal v : {0.0, 1.0}) {
        SCOPED_TRACE(v);
        EXPECT_NEAR(PlayingNowBadge::dotOpacity(v), v == 0 ? 1.0 : 0.35, 1e-9);
        EXPECT_NEAR(PlayingNowBadge::glowOpacity(v), v == 0 ? 0.15 : 0.6, 1e-9);
    }
    auto* full = new PlayingNowBadge(false, &m_root);
    auto* compact = new PlayingNowBadge(true, &m_root);
    full->move(10, 10);
    compact->move(10, 60);
    m_root.show();
    EXPECT_EQ(full->shownText(), QStringLiteral("PLAYING NOW"));
    EXPECT_TRUE(full->toolTip().isEmpty());
    EXPECT_EQ(compact->toolTip(), QStringLiteral("Playing now"));

    // The pulse runs back and forth, eased, 1100 ms each way.
    EXPECT_EQ(full->pulse(), 0);
    // 1104 ms is just past the 1100 ms leg, so the pulse has reached its end and starts back.
    m_clock.advance(1104ms);
    EXPECT_NEAR(full->pulse(), 1, 1e-3);
    m_clock.advance(1104ms);
    EXPECT_NEAR(full->pulse(), 0, 1e-3);

    // Both forms paint their `success` fill at their centre.
    const QColor success = paletteOf(full).success;
    const QImage fullImage = full->grab().toImage();
    // The full badge's image includes a glow border. The sample is 4 px inside it from the right,
    // on the middle row.
    const int glow = glowMargin(PlayingNowBadge::glowSigma);
    EXPECT_EQ(fullImage.pixelColor(fullImage.width() - glow - 4, fullImage.height() / 2), success);
    const QImage compactImage = compact->grab().toImage();
    EXPECT_EQ(compactImage.pixelColor(compactImage.width() / 2, compactImage.height() / 2), success);
}

// ---- The real unlock queue ----

TEST(UnlockToastQueueTest, ANewUnlockOfTheRunningGameShowsItsCard)
{
    // Stands alone with its own clock, container and root, because it needs the real
    // UnlockToastQueue in place of the fixture's scripted one.
    VirtualClock clock;
    ClockOverride useClock(clock);
    auto script = std::make_shared<ShellScript>();
    script->never->start();
    // Read by the achievements family on each load. Setting it and invalidating makes the next
    // load report NEW as unlocked.
    auto unlocked = std::make_shared<bool>(false);
    Overrides overrides = ShellTest::overridesFor(script, std::make_shared<FakeContentSource>());
    // The real queue over a game-data holder that the test scripts.
    overrides.add(unlockToastQueueProvider, NotifierProvider<UnlockToastQueue>());
    overrides.addFamily(gameAchievementsProvider,
                        AsyncFamily<GameAchievementsView>([unlocked](Ref, int appId) -> QCoro::Task<GameAchievementsView> {
                            AchievementRow old = unlockedRow("OLD", "Already had");
                            AchievementRow fresh = unlockedRow("NEW", "Freshly won");
                            fresh.unlocked = *unlocked;
                            co_return GameAchievementsView{{old, fresh}, appId, QStringLiteral("Game"), true};
                        }));
    Container container(std::move(overrides));
    AppTheme theme;
    QWidget root;
    root.resize(900, 600);
    theme.attachTo(&root);
    auto* overlay = new UnlockToastOverlay(container, &root);
    root.show();

    // Running game 570 triggers the first load. OLD is already unlocked there and no card appears,
    // so an unlock present on the first load is not shown.
    script->running->add(570);
    ASSERT_TRUE(spinUntil([&] { return container.read(gameAchievementsProvider(570)).hasValue(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(overlay->current(), std::nullopt);

    *unlocked = true;
    // The reload now has NEW unlocked, and the queue turns it into a card.
    container.invalidate(gameAchievementsProvider(570));
    ASSERT_TRUE(spinUntil([&] { return overlay->current().has_value(); }));
    EXPECT_EQ(overlay->current()->apiName, QStringLiteral("NEW"));
    EXPECT_EQ(overlay->card()->nameParagraph().lines().value(0).text, QStringLiteral("Freshly won"));
    EXPECT_TRUE(overlay->isVisible());
    // The overlay goes before the local container, and the never promise is finished only after
    // that.
    delete overlay;
    script->never->finish();
}

} // namespace
