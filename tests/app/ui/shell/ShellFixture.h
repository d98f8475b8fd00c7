/*
 * Shared fixture for shell widget tests, providing a themed root widget, a toast layer, a router,
 * a virtual clock and a Container whose holders are answered from a ShellScript. Tests change
 * fields of the script and invalidate a holder to make it rebuild with the new answer. The script
 * and the FakeContentSource are shared pointers captured by the overriding providers, so they
 * outlive every build. Members are declared in dependency order: the clock override comes before
 * the container, and the script and source come before the overrides built from them.
 */
#pragma once

#include "app/content/ContentProviders.h"
#include "app/core/AppVersion.h"
#include "app/steam/local/RunningGameHolders.h"
#include "app/sync/follow/AccountPrivate.h"
#include "app/sync/backfill/BackfillHolders.h"
#include "app/sync/library/LibraryHolders.h"
#include "app/sync/follow/RunningGameRefresh.h"
#include "app/sync/follow/UnlockToastQueue.h"
#include "app/ui/kit/AppNavigation.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/ToastLayer.h"
#include "engine/async/ClockOverride.h"
#include "engine/async/VirtualClock.h"
#include "engine/router/Router.h"
#include "engine/state/AsyncProvider.h"
#include "engine/state/Container.h"
#include "engine/state/StreamProvider.h"
#include "engine/state/ValueProvider.h"
#include "tests/app/ui/shell/FakeContentSource.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace kestrovin::test {

// An unlock queue the test fills by hand; dequeueing is the real one.
class ScriptedUnlockQueue : public UnlockToastQueue {
public:
    // The queue builds empty; tests fill it through put, which sets the state directly.
    QList<AchievementRow> build(Ref) override { return {}; }
    void put(QList<AchievementRow> rows) { setState(std::move(rows)); }
};

inline AchievementRow unlockedRow(const char* apiName, const char* displayName)
{
    AchievementRow row;
    row.apiName = QString::fromLatin1(apiName);
    row.displayName = QString::fromUtf8(displayName);
    row.unlocked = true;
    return row;
}

// What the faked holders answer; the test changes it and invalidates the holder.
struct ShellScript {
    // Chooses how the platinum list holder answers: it waits forever, throws, returns no games, or
    // returns one game.
    enum class Platinums { loading, failed, empty, some };
    Platinums platinums = Platinums::empty;
    bool accountPrivate = false;
    QString version;
    QList<OwnedGame> library;
    // Build and dispose counters let tests see when the running-game refresh and backfill holders
    // are created and torn down.
    int refreshBuilds = 0;
    int refreshDisposes = 0;
    int backfillBuilds = 0;
    int backfillDisposes = 0;
    // Started in the fixture's constructor and finished only in its destructor, so a loading build
    // awaiting its future stays pending for the whole test.
    std::shared_ptr<QPromise<void>> never = std::make_shared<QPromise<void>>();
    // Empty until the running-id stream is first built; tests push ids through this sink.
    std::optional<StreamSink<std::optional<int>>> running;
};

// A themed root window with a toast layer, a router without pages, a virtual clock and
// a container whose holders the script answers.
class ShellTest : public ::testing::Test {
public:
    // Static, so it can be called in the initializer of m_container before the fixture object is
    // fully built.
    static Overrides overridesFor(std::shared_ptr<ShellScript> script, std::shared_ptr<FakeContentSource> source);

protected:
    ShellTest()
    {
        // The promise is started here so its future counts as running and does not complete on its
        // own.
        m_script->never->start();
        m_root.resize(1200, 760);
        m_theme.attachTo(&m_root);
        m_toasts = new ToastLayer(&m_root);
    }

    ~ShellTest() override
    {
        // A build still waiting ends now, while its container lives.
        m_script->never->finish();
    }

    // The static_cast holds because overridesFor installs a ScriptedUnlockQueue for this provider.
    ScriptedUnlockQueue& queue() { return static_cast<ScriptedUnlockQueue&>(m_container.notifier(unlockToastQueueProvider)); }

    VirtualClock m_clock;
    // Installed before the container is built, so every holder runs on virtual time.
    ClockOverride m_clockOverride{m_clock};
    std::shared_ptr<ShellScript> m_script = std::make_shared<ShellScript>();
    std::shared_ptr<FakeContentSource> m_source = std::make_shared<FakeContentSource>();
    // Built from m_script and m_source, which must be declared above it to be initialised first.
    Container m_container{overridesFor(m_script, m_source)};
    std::unique_ptr<Router> m_router{createAppRouter(nullptr)};
    AppTheme m_theme;
    QWidget m_root;
    ToastLayer* m_toasts = nullptr;
};

inline Overrides ShellTest::overridesFor(std::shared_ptr<ShellScript> script, std::shared_ptr<FakeContentSource> source)
{
    Overrides overrides;
    overrides
        .add(runningAppIdProvider, StreamProvider<std::optional<int>>(
                                       StreamEmits::changesOnly, [script](Ref, StreamSink<std::optional<int>> sink) {
                                           // The sink is stored on each build so a test can emit
                                           // running ids later; the first value says no game is
                                           // running.
                                           script->running.emplace(sink);
                                           sink.add(std::nullopt);
                                       }))
        .add(runningGameRefreshProvider, ValueProvider<std::monostate>([script](Ref ref) {
                 ++script->refreshBuilds;
                 // The dispose hook raises the counter when the container tears this holder down.
                 ref.onDispose([script] { ++script->refreshDisposes; });
                 return std::monostate();
             }))
        .add(backfillProvider, AsyncProvider<int>([script](Ref ref) -> QCoro::Task<int> {
                 ++script->backfillBuilds;
                 ref.onDispose([script] { ++script->backfillDisposes; });
                 co_return 0;
             }))
        .add(platinumGamesProvider,
             AsyncProvider<QList<OwnedGame>>([script](Ref) -> QCoro::Task<QList<OwnedGame>> {
                 switch (script->platinums) {
                 case ShellScript::Platinums::loading: {
                     QFuture<void> never = script->never->future();
                     // Suspends on a future that is finished only when the fixture is destroyed,
                     // so the holder stays loading.
                     co_await never;
                     co_return QList<OwnedGame>();
                 }
                 case ShellScript::Platinums::failed:
                     throw std::runtime_error("no platinums");
                 case ShellScript::Platinums::empty:
                     co_return QList<OwnedGame>();
                 case ShellScript::Platinums::some:
                     co_return QList<OwnedGame>{OwnedGame{620, QStringLiteral("Portal 2"), 10, true}};
                 }
                 // Not reached for the four enum values; it keeps every path of the coroutine
                 // returning a list.
                 co_return QList<OwnedGame>();
             }))
        .add(libraryGamesProvider, AsyncProvider<QList<OwnedGame>>([script](Ref) -> QCoro::Task<QList<OwnedGame>> {
                 // script->library is read at each build, so a change needs an invalidation to be
                 // seen.
                 co_return script->library;
             }))
        .add(accountPrivateProvider, ValueProvider<bool>([script](Ref) { return script->accountPrivate; }))
        .add(appVersionProvider, ValueProvider<AppVersion>([script](Ref) { return AppVersion{script->version, {}}; }))
        .add(contentSourceProvider,
             ValueProvider<std::shared_ptr<ContentSource>>([source](Ref) -> std::shared_ptr<ContentSource> { return source; }))
        .add(unlockToastQueueProvider,
             NotifierProvider<UnlockToastQueue>([] { return std::make_unique<ScriptedUnlockQueue>(); }));
    return overrides;
}

} // namespace kestrovin::test
