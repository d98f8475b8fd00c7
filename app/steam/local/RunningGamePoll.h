#pragma once

#include "app/steam/local/RunningGamePollState.h"
#include "engine/async/TimerHandle.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace kestrovin {

class ProcessList;
class SteamInstallationReader;

// The running-game poll of one listener (made by pollRunningGame): one look at a
// time, the next one 4 s after the previous value was handed on. Runs on the UI
// thread; only the process listing goes to a worker. Stopping it, or dropping it,
// ends the poll: a look still in flight then hands nothing on.
class RunningGamePoll : public std::enable_shared_from_this<RunningGamePoll> {
public:
    using Listener = std::function<void(std::optional<int>)>;

    RunningGamePoll(std::shared_ptr<SteamInstallationReader> reader, std::shared_ptr<RunningGamePollState> state,
                    std::shared_ptr<const ProcessList> processes, Listener onValue);
    RunningGamePoll(const RunningGamePoll&) = delete;
    RunningGamePoll& operator=(const RunningGamePoll&) = delete;

    // Takes the first look; call once, on a poll held by a shared_ptr.
    void start();
    void stop();
    bool isStopped() const { return m_stopped; }

private:
    static QCoro::Task<> look(std::weak_ptr<RunningGamePoll> weak);
    void finishLook(std::optional<int> raw, qint64 tookMs);

    std::shared_ptr<SteamInstallationReader> m_reader;
    std::shared_ptr<RunningGamePollState> m_state;
    std::shared_ptr<const ProcessList> m_processes;
    Listener m_onValue;

    bool m_stopped = false;
    bool m_firstLook = true;
    std::optional<int> m_previousValue;
    std::optional<int> m_previousRaw;
    TimerHandle m_wait;
};

} // namespace kestrovin
