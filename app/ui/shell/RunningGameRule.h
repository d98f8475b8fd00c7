#pragma once

#include "engine/router/Router.h"
#include "engine/state/AsyncValue.h"
#include "engine/state/Subscription.h"

#include <QPointer>

#include <optional>

namespace kestrovin {

class Container;

// Brings the Playing-now page forward when a game starts, or when another game takes
// its place. Only a change of the running game moves: the same game reloading, or a
// player who left the page while that game keeps running, is left alone; a game that
// stops never moves anything.
class RunningGameRule {
public:
    // Listens to the running game in `container` until this rule goes.
    RunningGameRule(Container& container, Router& router);
    // A rule that is only handed values (tests).
    explicit RunningGameRule(Router& router);
    ~RunningGameRule();
    RunningGameRule(const RunningGameRule&) = delete;
    RunningGameRule& operator=(const RunningGameRule&) = delete;

    // One value of the running game's holder; answers whether it navigated.
    bool deliver(const AsyncValue<std::optional<int>>& running);

private:
    QPointer<Router> m_router;
    Subscription m_subscription;
    std::optional<int> m_lastAppId;
};

} // namespace kestrovin
