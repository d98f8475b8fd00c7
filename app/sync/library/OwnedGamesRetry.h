#pragma once

#include "app/sync/library/LibraryListService.h"
#include "engine/async/Clock.h"
#include "engine/async/TimerHandle.h"
#include "engine/state/Ref.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace kestrovin {

// Asks again, in the background, for the owned games that a build of the library list
// had to do without (nothing stored and the fetch failed): `interval` after each
// failure, or at once when told (the top bar's refresh). When an answer comes it has
// been stored the usual way, and that build is made again, so the full list replaces
// the installed-only one. One per container; it serves the latest build that armed it.
class OwnedGamesRetry : public std::enable_shared_from_this<OwnedGamesRetry> {
public:
    static constexpr Clock::Duration interval = std::chrono::minutes(1);

    // For `build`, which showed or failed without the owned games of `service`. Ends
    // when that build is replaced or disposed.
    void arm(const Ref& build, LibraryListService service);
    // Asks now when a build waits for the owned games and no ask is under way.
    void askNow();
    bool isArmed() const { return m_service.has_value(); }

private:
    void disarm();
    void scheduleAsk();
    static QCoro::Task<> askAgain(std::shared_ptr<OwnedGamesRetry> self, quint64 generation);

    Ref m_build;
    std::optional<LibraryListService> m_service;
    TimerHandle m_timer;
    bool m_asking = false;
    // Moves with every arm and disarm, so an answer for an older build is dropped.
    quint64 m_generation = 0;
};

} // namespace kestrovin
