/*
 * Sets up and tears down the placement test fixture. The constructor installs the fixture's
 * registry as the process-wide instance. The destructor releases hung calls, drains, then
 * uninstalls it. startSetUp wraps setUpWindowPlacement in a tracking coroutine so a test can read,
 * after draining, whether it finished and what it threw.
 */
#include "tests/app/startup/window/WindowPlacementHarness.h"

#include "app/startup/window/WindowPlacement.h"

namespace kestrovin::test {

namespace {
// Catches every exception so it is stored in the outcome instead of escaping, and sets done on
// both paths.
QCoro::Task<> track(QCoro::Task<> task, std::shared_ptr<TaskOutcome> outcome)
{
    try {
        co_await std::move(task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}
} // namespace

WindowPlacementHarness::WindowPlacementHarness()
{
    ChannelRegistry::setInstance(&registry);
}

WindowPlacementHarness::~WindowPlacementHarness()
{
    // Calls left hanging end now, so that nothing still waits when the test is gone.
    window.releaseHanging();
    drain();
    ChannelRegistry::setInstance(nullptr);
}

void WindowPlacementHarness::drain()
{
    for (int round = 0; round < 20; ++round)
        clock.settle();
}

void WindowPlacementHarness::advance(int ms)
{
    clock.advance(std::chrono::milliseconds(ms));
    drain();
}

void WindowPlacementHarness::seed(const AppSettings& settings)
{
    store->saveSettings(settings);
    drain();
    // Clearing after the drain removes the seeded record, so tests count only writes made by the
    // placement code.
    store->written.clear();
}

std::shared_ptr<TaskOutcome> WindowPlacementHarness::startSetUp()
{
    auto outcome = std::make_shared<TaskOutcome>();
    // Holding the task in m_running keeps it alive while it waits on channel answers or timers.
    m_running.push_back(track(setUpWindowPlacement(store), outcome));
    drain();
    return outcome;
}

void WindowPlacementHarness::setUpPlacement()
{
    const auto outcome = startSetUp();
    ASSERT_TRUE(outcome->done);
    ASSERT_FALSE(outcome->error);
}

AppSettings savedPlacement(std::optional<WindowBounds> bounds, bool maximized)
{
    AppSettings settings;
    settings.windowBounds = bounds;
    settings.windowMaximized = maximized;
    return settings;
}

} // namespace kestrovin::test
