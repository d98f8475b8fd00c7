// Walks every page and state that shows wrapped text, in the program's own arrangement
// and at the widths people use, and asks each visible text whether it got the height its
// lines need at the width it is drawn at.

#include "app/content/ContentProviders.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/steam/online/SteamProfileNotPublic.h"
#include "app/sync/check/LibraryCheckController.h"
#include "app/sync/check/LibraryCheckHolders.h"
#include "app/sync/follow/FocusHolders.h"
#include "app/sync/loader/GameDataHolders.h"
#include "app/ui/game/AchievementListItem.h"
#include "app/ui/game/AchievementListView.h"
#include "app/ui/game/AchievementSliverList.h"
#include "app/ui/game/ExpandedAchievementsNotifier.h"
#include "app/ui/game/FullGuideReveal.h"
#include "app/ui/game/GameHeroHeader.h"
#include "app/ui/game/HintSection.h"
#include "app/ui/game/HowToUnlockBlock.h"
#include "app/ui/game/HiddenTriageBuckets.h"
#include "app/ui/game/PlayingNowNotices.h"
#include "app/ui/game/PlayingNowPage.h"
#include "app/ui/game/ReportProblemButton.h"
#include "app/ui/game/ReportProblemDialog.h"
#include "app/ui/kit/AppNavigation.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/StatusToast.h"
#include "app/ui/kit/TextLabel.h"
#include "app/ui/kit/TypeScale.h"
#include "app/ui/kit/LabeledSettingRow.h"
#include "app/ui/settings/PrivateAccountPage.h"
#include "app/ui/settings/SettingsPage.h"
#include "app/ui/shell/AppShell.h"
#include "app/ui/showcase/ShowcasePage.h"
#include "app/ui/shell/AppTopBar.h"
#include "app/ui/shell/ContentUpdateButton.h"
#include "app/ui/shell/ContentUpdateDialog.h"
#include "app/ui/shell/RootApp.h"
#include "app/ui/shell/UnlockToastCard.h"
#include "app/ui/shell/UnlockToastOverlay.h"
#include "engine/http/HttpFailure.h"
#include "engine/view/EngineView.h"
#include "tests/app/ui/game/PlayingNowFixture.h"
#include "tests/app/ui/kit/PixelProbe.h"
#include "tests/app/ui/shell/ShellFixture.h"
#include "tests/support/Await.h"
#include "tests/support/FakeSystemAppearance.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <QTest>

#include <chrono>

using namespace kestrovin;
using namespace kestrovin::test;
using namespace std::chrono_literals;

namespace {

// The games of the walk, one per Playing-now state.
enum SweepGame : int {
    // App ids of the walk. Each one selects, through m_failures or m_views, one state of the
    // Playing now page.
    privateProfileGame = 94101,
    unreachableGame = 94102,
    brokenGame = 94103,
    emptyGame = 94104,
    hintedGame = 94105,
};

// Long enough to wrap at every width the walk uses.
const QString sweepGameName = QStringLiteral(
    "The Unreasonably Long Chronicles of the Lantern Keepers of the Northern Vale: Definitive Anniversary Edition");

const QString sweepLongSentence = QStringLiteral(
    "Climb the bell tower before the second storm, ring the bell three times while the lantern keeper watches from the "
    "harbour, then return to the lighthouse without touching the water and talk to the keeper again before dawn.");

// A guide of six lines: some short, one that wraps at every width.
const QString sweepSixLineGuide = QStringLiteral(
    "1. Finish the harbour chapter.\n2. Keep the silver key.\n3. %1\n4. Open the gate.\n5. Wait for the bell.\n"
    "6. Ring it.")
                                      .arg(sweepLongSentence);

// Every row gets a long displayName built from its apiName, a fixed 12.5 % global share, and all
// of its tags marked unverified.
AchievementRow sweepRow(const QString& apiName, const QString& description, std::optional<AchievementHint> hint,
                        QList<AchievementTag> tags = {})
{
    AchievementRow row;
    row.apiName = apiName;
    row.displayName = apiName + QStringLiteral(" of the very long achievement names that go on");
    row.description = description;
    row.hint = std::move(hint);
    row.tags = std::move(tags);
    row.unverifiedTags = QSet<AchievementTag>(row.tags.begin(), row.tags.end());
    row.globalPercent = 12.5;
    return row;
}

// The hint lambda turns an empty short hint or guide into nullopt. Of the four rows, three carry a
// guide, so the walk later expects three guide reveals, and no_hint carries none.
GameAchievementsView hintedView()
{
    const auto hint = [](QString shortHint, QString guide, SpoilerLevel spoiler) {
        return AchievementHint{shortHint.isEmpty() ? std::nullopt : std::optional(shortHint),
                               guide.isEmpty() ? std::nullopt : std::optional(guide), spoiler};
    };
    GameAchievementsView view;
    view.appId = hintedGame;
    view.gameName = sweepGameName;
    view.fromDisk = true;
    view.rows = {
        sweepRow(QStringLiteral("short_guide"), sweepLongSentence,
                 hint(QStringLiteral("Ring the bell."), QStringLiteral("Ring the bell at dawn."), SpoilerLevel::light),
                 {AchievementTag::missable}),
        sweepRow(QStringLiteral("six_line_guide"), sweepLongSentence, hint(sweepLongSentence, sweepSixLineGuide, SpoilerLevel::heavy),
                 {AchievementTag::missable}),
        sweepRow(QStringLiteral("open_guide"), QStringLiteral("Short."), hint(QString(), sweepSixLineGuide, SpoilerLevel::none)),
        sweepRow(QStringLiteral("no_hint"), sweepLongSentence, std::nullopt, {AchievementTag::grind}),
    };
    return view;
}

// A library check whose panel state the walk sets by hand.
class ScriptedLibraryCheck : public LibraryCheckController {
public:
    // Returns an empty state; the walk sets every panel state by hand through setState.
    LibraryCheckState build(Ref) override { return {}; }
};

class WrappedTextSweepTest : public ShellTest {
protected:
    // m_sweepContainer is built before m_views and m_failures exist. This works only because
    // loadGame reads them later, at load time, after this body has filled them.
    WrappedTextSweepTest()
        : m_sweepContainer(sweepOverrides())
        , m_sweepRouter(createAppRouter([this](AppRoute route) { return pageOf(route); }))
    {
        m_views[emptyGame].appId = emptyGame;
        m_views[emptyGame].gameName = sweepGameName;
        m_views[hintedGame] = hintedView();
        // Private profile, connection error and a plain runtime error: one exception per failing
        // game.
        m_failures[privateProfileGame] = std::make_exception_ptr(SteamProfileNotPublic(privateProfileGame));
        m_failures[unreachableGame] = std::make_exception_ptr(
            HttpFailure(HttpFailureKind::connectionError, HttpRequest(), std::nullopt, QStringLiteral("down")));
        m_failures[brokenGame] = std::make_exception_ptr(std::runtime_error("broken"));
        // The private account's banner and notices show on every page of the walk.
        m_script->accountPrivate = true;
        m_script->platinums = ShellScript::Platinums::some;

        // The library path does not exist. The wait ends once the view reports its load error, and
        // only then is the root widget set.
        m_view = new EngineView(QStringLiteral("/nonexistent/libkestrovin-app.so"));
        m_window.setCentralWidget(m_view);
        EXPECT_TRUE(spinUntil([&] { return !m_view->loadError().isEmpty(); }));
        m_app = new RootApp(m_sweepContainer, std::make_unique<FakeSystemAppearance>(false));
        m_view->setRootWidget(m_app);
        m_shell = new AppShell(m_sweepContainer, *m_sweepRouter);
        m_app->setContent(m_shell);
    }

    // Closes any dialog the walk left open and deletes the view while the window still exists.
    // settle then drains the events that deletion posts.
    ~WrappedTextSweepTest() override
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(window))
                dialog->close();
        delete m_view;
        settle();
    }

    // Focus starts empty, and every game shares the long name. Achievements come from loadGame,
    // only hintedGame has hints, and the library check is the scripted one.
    Overrides sweepOverrides()
    {
        Overrides overrides = iconOverrides(std::make_shared<IconWorld>(), overridesFor(m_script, m_source));
        overrides
            .add(focusedGameProvider,
                 NotifierProvider<FocusedGameNotifier>([] { return std::make_unique<PresetFocus>(std::nullopt); }))
            .addFamily(gameNameProvider, ValueFamily<QString>([](Ref, int) { return sweepGameName; }))
            .addFamily(gameAchievementsProvider, AsyncFamily<GameAchievementsView>([this](Ref, int appId) {
                           return loadGame(this, appId);
                       }))
            .addFamily(gameHasHintsProvider, ValueFamily<std::optional<bool>>([](Ref, int appId) {
                           return std::optional<bool>(appId == hintedGame);
                       }))
            .add(steamIdSourceProvider, ValueProvider<SteamIdSource>([](Ref) { return SteamIdSource::none; }))
            .add(steamIdProvider, ValueProvider<QString>([](Ref) { return QStringLiteral("76561197960265729"); }))
            .add(libraryCheckProvider,
                 NotifierProvider<LibraryCheckController>([] { return std::make_unique<ScriptedLibraryCheck>(); }));
        return overrides;
    }

    // A stored failure is rethrown inside the coroutine, so the task fails with it. Otherwise the
    // stored view is returned, or a default view for an id that was never set.
    static QCoro::Task<GameAchievementsView> loadGame(WrappedTextSweepTest* test, int appId)
    {
        if (const auto failure = test->m_failures.value(appId))
            std::rethrow_exception(failure);
        co_return test->m_views.value(appId);
    }

    // Only four routes get a page here. For library it returns nullptr, and go() reaches that
    // route by popping to the library root instead.
    QWidget* pageOf(AppRoute route)
    {
        switch (route) {
        case AppRoute::home:
            return new PlayingNowPage(m_sweepContainer);
        case AppRoute::settings:
            return new SettingsPage(m_sweepContainer);
        case AppRoute::privateAccount:
            return new PrivateAccountPage(m_sweepContainer);
        case AppRoute::showcase:
            return new ShowcasePage(m_sweepContainer);
        case AppRoute::library:
            break;
        }
        return nullptr;
    }

    // Alternates event processing and clock settling eight times, so work posted in one round can
    // run in the next.
    void settle()
    {
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::processEvents();
            m_clock.settle();
        }
    }

    // Runs every transition to its end.
    void finishTransitions()
    {
        settle();
        m_clock.advance(400ms);
        settle();
    }

    // The assertion catches a window that refused the width, for example through a larger minimum
    // size.
    void showAt(int width)
    {
        m_window.resize(width, 860);
        m_window.show();
        finishTransitions();
        ASSERT_EQ(m_window.width(), width);
    }

    void go(AppRoute route)
    {
        if (route == AppRoute::library)
            popToLibraryRoot(*m_sweepRouter);
        else
            navigateTo(*m_sweepRouter, route);
        finishTransitions();
    }

    // Sets focus straight on the notifier, with no running game or user action.
    void focusGame(int appId)
    {
        m_sweepContainer.notifier(focusedGameProvider).setState(appId);
        finishTransitions();
    }

    // Returns null when the current page is not Playing now.
    AchievementListView* listView() const
    {
        auto* page = qobject_cast<PlayingNowPage*>(m_shell->currentPage());
        return page ? page->listView() : nullptr;
    }

    // How far the bottom of `widget` is hidden by an ancestor too short to hold it, up to
    // the window or to the viewport of a scroll area (which scrolls instead).
    static int clippedBelow(const QWidget* widget)
    {
        int hidden = 0;
        for (const QWidget* up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
            if (qobject_cast<const QAbstractScrollArea*>(up->parentWidget()))
                break;
            const int below = widget->mapTo(up, QPoint(0, widget->height())).y() - up->height();
            hidden = qMax(hidden, below);
        }
        return hidden;
    }

    // Every visible text of every window that is shorter than its lines at its width, or
    // cut off by a parent; `checked` counts the texts looked at.
    static QStringList cutTexts(int& checked)
    {
        QStringList cut;
        const auto check = [&](const QWidget* widget, const QString& text) {
            if (!widget->isVisible() || widget->width() <= 0)
                return;
            ++checked;
            const int needed = widget->hasHeightForWidth() ? widget->heightForWidth(widget->width())
                                                           : widget->sizeHint().height();
            const QString name = QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()),
                                                                 text.left(70));
            if (widget->height() < needed)
                cut << QStringLiteral("%1: %2 px tall at %3 px wide, its lines need %4 px")
                           .arg(name)
                           .arg(widget->height())
                           .arg(widget->width())
                           .arg(needed);
            if (const int hidden = clippedBelow(widget); hidden > 0)
                cut << QStringLiteral("%1: its last %2 px are cut off by a parent").arg(name).arg(hidden);
        };
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible())
                continue;
            // findChildren searches recursively, so every descendant of each visible window is
            // checked, dialogs included.
            for (const QWidget* widget : window->findChildren<QWidget*>()) {
                if (const auto* label = qobject_cast<const TextLabel*>(widget))
                    check(label, label->shownText());
                else if (qobject_cast<const StatusToast*>(widget) || qobject_cast<const UnlockToastCard*>(widget))
                    check(widget, widget->accessibleName());
                // Any other text that wraps to its width.
                else if (!widget->layout() && widget->hasHeightForWidth())
                    check(widget, widget->accessibleName());
            }
        }
        return cut;
    }

    // checked > 0 stops the test passing when no text was found at all.
    void expectWhole(const QString& state)
    {
        int checked = 0;
        const QStringList cut = cutTexts(checked);
        EXPECT_GT(checked, 0) << qPrintable(state);
        EXPECT_TRUE(cut.isEmpty()) << qPrintable(state) << " at " << m_window.width() << " px:\n  "
                                   << qPrintable(cut.join(QStringLiteral("\n  ")));
    }

    void walkPlayingNow()
    {
        go(AppRoute::home);
        expectWhole(QStringLiteral("no game in focus"));
        for (const auto& [game, name] : {std::pair(privateProfileGame, "private profile"),
                                         std::pair(unreachableGame, "Steam unreachable"),
                                         std::pair(brokenGame, "load failed"), std::pair(emptyGame, "no achievements")}) {
            focusGame(game);
            ASSERT_TRUE(listView());
            expectWhole(QString::fromLatin1(name));
            // The private-profile message must also be visible and end with the guidance sentence.
            if (game == privateProfileGame) {
                TextLabel* message = listView()->loadError()->messageLabel();
                EXPECT_TRUE(message->isVisible());
                EXPECT_TRUE(message->text().endsWith("to Public in your Steam privacy settings."));
            }
        }

        focusGame(hintedGame);
        AchievementListView* list = listView();
        ASSERT_TRUE(list);
        expectWhole(QStringLiteral("rows closed"));
        auto& hidden = m_sweepContainer.notifier(hiddenTriageBucketsProvider);
        // Hiding all four buckets filters out every row, which is the state that shows the
        // all-filtered notice.
        hidden.setState({TriageBucket::missable, TriageBucket::ngPlus, TriageBucket::other, TriageBucket::guaranteed});
        finishTransitions();
        EXPECT_TRUE(list->allFilteredNotice()->isVisible());
        expectWhole(QStringLiteral("everything filtered out"));
        hidden.setState({});
        finishTransitions();

        QStringList names;
        for (const AchievementRow& row : m_views[hintedGame].rows)
            names << row.apiName;
        // The rows open while the window narrows, then it widens again.
        const QSize size = m_window.size();
        m_sweepContainer.notifier(expandedAchievementsProvider).expandAllAchievements(names);
        settle();
        // A third of the transition leaves the rows mid-growth when the window narrows, so sizes
        // must follow a width change during the animation.
        m_clock.advance(std::chrono::milliseconds(AchievementListItem::transitionMs / 3));
        settle();
        m_window.resize(size.width() - 150, size.height());
        finishTransitions();
        expectWhole(QStringLiteral("hints opened while the window narrowed"));
        m_window.resize(size);
        finishTransitions();
        expectWhole(QStringLiteral("hints open"));

        const QList<FullGuideReveal*> reveals = list->findChildren<FullGuideReveal*>();
        EXPECT_EQ(reveals.size(), 3);
        // revealButton may be null, so only existing buttons are clicked.
        for (FullGuideReveal* reveal : reveals)
            if (KitButton* button = reveal->revealButton())
                QTest::mouseClick(button, Qt::LeftButton);
        finishTransitions();
        for (FullGuideReveal* reveal : reveals)
            EXPECT_TRUE(reveal->guideSection() && reveal->guideSection()->isVisible());
        expectWhole(QStringLiteral("full guides shown"));
        // The open rows follow a narrower window and a wider one again.
        for (int width : {size.width() - 150, size.width()}) {
            m_window.resize(width, size.height());
            finishTransitions();
            expectWhole(QStringLiteral("full guides shown, window resized"));
        }

        auto* report = list->findChild<ReportProblemButton*>();
        ASSERT_TRUE(report);
        QTest::mouseClick(report->button(), Qt::LeftButton);
        finishTransitions();
        EXPECT_TRUE(report->dialog());
        expectWhole(QStringLiteral("report dialog"));
        // QPointer turns null if the dialog was already deleted, so close is never called on a
        // dead one.
        if (QPointer<ReportProblemDialog> dialog = report->dialog())
            dialog->close();
        finishTransitions();
    }

    void walkSettings()
    {
        go(AppRoute::settings);
        expectWhole(QStringLiteral("settings"));
        auto& check = m_sweepContainer.notifier(libraryCheckProvider);
        // A scan 12 of 480 in, running. Each stop reason then gets its own finished state with 480
        // of 480 scanned.
        check.setState(LibraryCheckState{LibraryScanProgress{12, 480, 0, 12, std::nullopt, std::nullopt}, true});
        finishTransitions();
        expectWhole(QStringLiteral("library check running"));
        for (LibraryScanStop stop : {LibraryScanStop::completed, LibraryScanStop::accountPrivate, LibraryScanStop::endpointGone,
                                     LibraryScanStop::noProgress, LibraryScanStop::rateLimited, LibraryScanStop::cancelled}) {
            check.setState(LibraryCheckState{LibraryScanProgress{480, 480, 3, 470, std::nullopt, stop}, false});
            finishTransitions();
            expectWhole(QStringLiteral("library check stopped (%1)").arg(int(stop)));
        }
        check.setState(LibraryCheckState{});
        finishTransitions();

        // Turning crash reports on adds a line under the switch.
        auto* settings = qobject_cast<SettingsPage*>(m_shell->currentPage());
        ASSERT_TRUE(settings);
        PrivacySection* privacy = settings->privacySection();
        // At most two clicks: if the switch started on, the first click turns it off and the
        // second turns it back on.
        for (int i = 0; i < 2 && !privacy->lastToggledValue(); ++i) {
            QTest::mouseClick(privacy->crashReportsRow(), Qt::LeftButton);
            finishTransitions();
        }
        EXPECT_TRUE(privacy->lastToggledValue());
        expectWhole(QStringLiteral("crash reports turned on"));

        go(AppRoute::showcase);
        expectWhole(QStringLiteral("showcase"));
    }

    void walkShellParts()
    {
        go(AppRoute::privateAccount);
        expectWhole(QStringLiteral("private account"));

        // One of the two updated games has the long name, so the dialog's list wraps.
        m_source->outcome = ContentRefreshOutcome{QList<int>{7, 8}, true};
        m_source->contents = {{7, contentNamed(7, sweepGameName)}, {8, contentNamed(8, QStringLiteral("Outer Wilds"))}};
        ContentUpdateButton* button = m_shell->topBar()->contentUpdateButton();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(spinUntil([&] { return button->openDialog() != nullptr; }));
        finishTransitions();
        expectWhole(QStringLiteral("content updates"));
        if (QPointer<ContentUpdateDialog> dialog = button->openDialog())
            dialog->close();
        finishTransitions();

        showStatusToast(m_shell, sweepLongSentence, StatusTone::danger);
        // The fixture's overrides supply a ScriptedUnlockQueue, so put() feeds the overlay
        // directly.
        static_cast<ScriptedUnlockQueue&>(m_sweepContainer.notifier(unlockToastQueueProvider)).put({unlockedRow("bell", "Ring the bell of the northern lighthouse three times before the second storm")});
        settle();
        // 300 ms is t ≈ 0.083 of the card's 3.6 s, still inside its entry, while the status toast
        // shows beside it.
        m_clock.advance(300ms);
        settle();
        expectWhole(QStringLiteral("toasts"));
        // Both toasts run out.
        for (int i = 0; i < 10; ++i) {
            m_clock.advance(1s);
            settle();
        }
    }

    // A container of its own, separate from the fixture's m_container, built from sweepOverrides.
    Container m_sweepContainer;
    std::unique_ptr<Router> m_sweepRouter;
    // Keyed by app id and read by loadGame: a game with a failure fails to load, and any other
    // returns its view.
    QHash<int, GameAchievementsView> m_views;
    QHash<int, std::exception_ptr> m_failures;
    QMainWindow m_window;
    EngineView* m_view = nullptr;
    RootApp* m_app = nullptr;
    AppShell* m_shell = nullptr;
};

// Each width runs the whole walk and ends on the library, so the next width starts from the same
// page.
TEST_F(WrappedTextSweepTest, EveryTextShowsWholeOnEveryPageAtEveryWidth)
{
    for (int width : {800, 1280, 1920}) {
        SCOPED_TRACE(width);
        showAt(width);
        walkPlayingNow();
        walkSettings();
        walkShellParts();
        go(AppRoute::library);
    }
}

} // namespace

TEST_F(WrappedTextSweepTest, ThePrivateProfileGuidanceShowsToItsLastLineAboveRetry)
{
    for (int width : {800, 1280, 1920}) {
        SCOPED_TRACE(width);
        showAt(width);
        go(AppRoute::home);
        focusGame(privateProfileGame);
        ASSERT_TRUE(listView());
        AchievementLoadError* error = listView()->loadError();
        TextLabel* message = error->messageLabel();
        ASSERT_TRUE(message->isVisible());
        // The message is expected to keep a 460 px width at all three window widths.
        EXPECT_EQ(message->width(), 460);
        EXPECT_EQ(message->height(), message->heightForWidth(message->width()));
        const QStringList lines = message->shownLines();
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines.join(QLatin1Char(' ')).simplified(), message->text().simplified());
        // The last line is painted in the window, in the muted text colour, above Retry.
        const QPoint lastLine = message->mapTo(&m_window, QPoint(0, message->height() - 1 - int(typeLineHeight(TypeRole::body)) / 2));
        const QPoint retry = error->retryButton()->mapTo(&m_window, QPoint(0, 0));
        EXPECT_LT(lastLine.y(), retry.y());
        const QImage grab = m_window.grab().toImage();
        const QColor muted = paletteOf(message).textMuted;
        int inked = 0;
        for (int x = lastLine.x(); x < lastLine.x() + message->width(); ++x)
            for (int dy = -4; dy <= 4; ++dy)
                inked += colorNear(grab.pixelColor(x, lastLine.y() + dy), muted, 40) ? 1 : 0;
        EXPECT_GT(inked, 10);
        go(AppRoute::library);
    }
}

TEST_F(WrappedTextSweepTest, ARevealedGuideGrowsItsRowToTheWholeGuideThroughTheTransition)
{
    showAt(1280);
    go(AppRoute::home);
    focusGame(hintedGame);
    AchievementListView* list = listView();
    ASSERT_TRUE(list);
    for (const char* apiName : {"short_guide", "six_line_guide"}) {
        SCOPED_TRACE(apiName);
        m_sweepContainer.notifier(expandedAchievementsProvider).expandAllAchievements({QString::fromLatin1(apiName)});
        finishTransitions();
        // The key comes from a row rebuilt by sweepRow with the same apiName but an empty
        // description and hint. It matches the listed row only while keyOf ignores those fields.
        AchievementListItem* row = list->rowList()->itemForKey(AchievementListItem::keyOf(sweepRow(QString::fromLatin1(apiName), {}, {})));
        ASSERT_TRUE(row);
        ASSERT_TRUE(row->howToUnlock());
        FullGuideReveal* reveal = row->howToUnlock()->fullGuide();
        ASSERT_TRUE(reveal && reveal->revealButton());
        QWidget* lower = row->lowerPart();
        const int closedGuide = lower->height();

        QTest::mouseClick(reveal->revealButton(), Qt::LeftButton);
        settle();
        // At once: the block holds the whole guide, and the part starts growing to it.
        HowToUnlockBlock* block = row->howToUnlock();
        ASSERT_TRUE(reveal->guideSection());
        TextLabel* guide = reveal->guideSection()->textLabel();
        EXPECT_EQ(block->height(), block->heightForWidth(block->width()));
        EXPECT_EQ(guide->height(), guide->heightForWidth(guide->width()));
        const int blockBottom = block->y() + block->height();
        EXPECT_GT(blockBottom, closedGuide);

        // Through the transition, eased: part of the way at half time, all of it after.
        const int started = lower->height();
        m_clock.advance(std::chrono::milliseconds(AchievementListItem::transitionMs / 2));
        settle();
        const int halfway = lower->height();
        finishTransitions();
        EXPECT_EQ(started, closedGuide);
        EXPECT_GT(halfway, closedGuide);
        EXPECT_LT(halfway, lower->height());
        EXPECT_GT(lower->height(), blockBottom);
        EXPECT_LE(guide->mapTo(lower, QPoint(0, guide->height())).y(), lower->height());
        // The six-line guide has six numbered lines and must show at least six; the short guide
        // needs at least one.
        EXPECT_GE(guide->shownLines().size(), QByteArray(apiName) == "six_line_guide" ? 6 : 1);
    }
}
