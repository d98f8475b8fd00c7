#pragma once

#include "app/content/ContentProviders.h"
#include "app/content/NoContentSource.h"
#include "app/steam/local/RunningGameHolders.h"
#include "app/sync/follow/FocusHolders.h"
#include "app/sync/loader/GameDataHolders.h"
#include "app/sync/library/LibraryHolders.h"
#include "tests/app/sync/follow/FollowFixtures.h"
#include "tests/app/ui/game/RowFixture.h"

#include <QCoro/QCoroFuture>
#include <QCoreApplication>
#include <QPromise>

#include <functional>
#include <memory>

namespace kestrovin::test {

// Focus on a given game from the start; the test moves it with `focus`.
class PresetFocus : public FocusedGameNotifier {
public:
    explicit PresetFocus(std::optional<int> appId)
        : m_appId(appId)
    {
    }
    std::optional<int> build(Ref) override { return m_appId; }

private:
    std::optional<int> m_appId;
};

// The holders the Playing-now page watches, faked: the focus, each game's view (or
// failure, or a load held open), the running game, names, settings and content.
class PlayingNowWorld {
public:
    // `more` adds or replaces holders of a test's own.
    explicit PlayingNowWorld(std::optional<int> focus, const std::function<void(Overrides&)>& more = {})
        : m_icons(std::make_shared<IconWorld>())
    {
        Overrides overrides = iconOverrides(m_icons);
        overrides.add(focusedGameProvider,
                      NotifierProvider<FocusedGameNotifier>([focus] { return std::make_unique<PresetFocus>(focus); }))
            .add(settingsProvider, presetSettings(std::nullopt))
            .add(runningAppIdProvider, m_running.holder())
            .add(contentSourceProvider,
                 ValueProvider<std::shared_ptr<ContentSource>>([](Ref) { return std::make_shared<NoContentSource>(); }))
            .addFamily(gameNameProvider, ValueFamily<QString>([](Ref, int) { return QString(); }))
            .addFamily(gameAchievementsProvider, AsyncFamily<GameAchievementsView>([this](Ref, int appId) {
                           return load(this, appId);
                       }));
        if (more)
            more(overrides);
        m_container = std::make_unique<Container>(std::move(overrides));
        m_running.set(std::nullopt);
    }

    ~PlayingNowWorld()
    {
        // Loads held open end before the holders go, so no load is left suspended.
        for (const auto& gate : std::as_const(m_gates))
            gate->finish();
        m_gates.clear();
        settle();
    }

    Container& container() { return *m_container; }
    void focus(int appId) { m_container->notifier(focusedGameProvider).setState(appId); }
    void setRunning(std::optional<int> appId) { m_running.set(appId); }

    // The next loads of the game wait until `open`.
    void gate(int appId)
    {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        m_gates[appId] = promise;
    }
    void open(int appId)
    {
        if (auto promise = m_gates.take(appId))
            promise->finish();
    }
    void fail(int appId, std::exception_ptr error) { failures[appId] = std::move(error); }

    void settle()
    {
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::processEvents();
            if (auto* clock = dynamic_cast<VirtualClock*>(&Clock::current()))
                clock->settle();
        }
    }

    QHash<int, GameAchievementsView> views;
    QHash<int, std::exception_ptr> failures;
    QHash<int, int> builds;

private:
    static QCoro::Task<GameAchievementsView> load(PlayingNowWorld* world, int appId)
    {
        ++world->builds[appId];
        if (auto gate = world->m_gates.value(appId)) {
            QFuture<void> opened = gate->future();
            co_await opened;
        }
        if (const auto failure = world->failures.value(appId))
            std::rethrow_exception(failure);
        co_return world->views.value(appId);
    }

    std::shared_ptr<IconWorld> m_icons;
    FakeStream<std::optional<int>> m_running;
    QHash<int, std::shared_ptr<QPromise<void>>> m_gates;
    std::unique_ptr<Container> m_container;
};

// Virtual time for the page's timers.
class PlayingNowTest : public FollowTest {
};

} // namespace kestrovin::test
