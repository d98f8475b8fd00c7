/*
 * Watches the running app id and navigates to the home route when a different game id appears,
 * unless home is already shown. deliver holds the whole decision, so a rule built without a
 * container can be fed values directly.
 */
#include "app/ui/shell/RunningGameRule.h"

#include "app/steam/local/RunningGameHolders.h"
#include "app/ui/kit/AppNavigation.h"
#include "engine/state/Container.h"

namespace kestrovin {

RunningGameRule::RunningGameRule(Container& container, Router& router)
    : m_router(&router)
{
    m_subscription = container.listen(
        runningAppIdProvider, [this](const AsyncValue<std::optional<int>>& running) { deliver(running); }, true);
}

RunningGameRule::RunningGameRule(Router& router)
    : m_router(&router)
{
}

RunningGameRule::~RunningGameRule()
{
    // Closing the subscription stops further deliveries before the members go.
    m_subscription.close();
}

bool RunningGameRule::deliver(const AsyncValue<std::optional<int>>& running)
{
    // Not known yet is no news; a reload keeps the last value and is compared by it.
    if (!running.hasValue())
        return false;
    const std::optional<int> appId = running.value();
    const bool changed = appId != m_lastAppId;
    // The last id is stored before any early return, so a stop followed by the same game again
    // counts as a change: 42, then nothing, then 42 navigates on the second 42.
    m_lastAppId = appId;
    if (!changed || !appId || !m_router)
        return false;
    if (m_router->location() == pathOf(AppRoute::home))
        return false;
    navigateTo(*m_router, AppRoute::home);
    return true;
}

} // namespace kestrovin
