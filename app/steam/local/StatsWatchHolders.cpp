/*
 * Connects the stats-folder watch to the provider graph. The settings follow the installation
 * reader. The change stream opens a watcher on those settings, passes on each changed app id and
 * stops watching when disposed.
 */
#include "app/steam/local/StatsWatchHolders.h"

#include "app/steam/local/StatsFileWatcher.h"
#include "app/steam/local/SteamInstallationHolders.h"

namespace kestrovin {

const ValueProvider<StatsWatchSettings> statsWatchSettingsProvider([](Ref ref) {
    StatsWatchSettings settings;
    settings.installation = ref.watch(steamInstallationProvider);
    return settings;
});

const StreamProvider<int> statsFileChangesProvider(StreamEmits::everyValue, [](Ref ref, StreamSink<int> sink) {
    const std::shared_ptr<StatsFileWatcher> watcher = openStatsChangeStream(ref.watch(statsWatchSettingsProvider));
    // When no watcher can be opened, the stream stays silent and registers no dispose step.
    if (!watcher)
        return;
    watcher->streamChanges([sink](int appId) { sink.add(appId); });
    ref.onDispose([watcher] { watcher->stopWatching(); });
});

} // namespace kestrovin
