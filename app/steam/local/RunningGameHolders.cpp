/*
 * Defines the holders for running-game detection: the process table, one smoothing state shared by
 * every poll, and a stream that runs its own RunningGamePoll and passes each smoothed value into
 * its sink.
 */
#include "app/steam/local/RunningGameHolders.h"

#include "app/steam/local/RunningGameDetection.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "engine/platform/ProcessList.h"

namespace kestrovin {

const ValueProvider<std::shared_ptr<const ProcessList>> processListProvider([](Ref) { return ProcessList::system(); });

const ValueProvider<std::shared_ptr<RunningGamePollState>> runningGamePollStateProvider(
    [](Ref) { return std::make_shared<RunningGamePollState>(); });

const StreamProvider<std::optional<int>> runningAppIdProvider(
    StreamEmits::changesOnly, [](Ref ref, StreamSink<std::optional<int>> sink) {
        auto poll = pollRunningGame(ref.watch(steamInstallationProvider), ref.watch(runningGamePollStateProvider),
                                    ref.watch(processListProvider),
                                    [sink](std::optional<int> appId) { sink.add(appId); });
        // The captured shared_ptr keeps the poll alive between looks; on dispose, stop() cancels
        // its pending wait.
        ref.onDispose([poll] { poll->stop(); });
    });

} // namespace kestrovin
