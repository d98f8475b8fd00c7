/*
 * Four providers that build the current account's achievement sources from the watched Steam
 * providers. Each is rebuilt when something it watches changes. achievementSourcesProvider bundles
 * the other three with the local Steam user.
 */
#include "app/sync/AchievementSourceHolders.h"

#include "app/steam/local/LocalSteamHolders.h"
#include "app/steam/local/SteamInstallationReader.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/steam/online/SteamClients.h"
#include "app/steam/online/SteamCommunityReaderProvider.h"

namespace kestrovin {

const ValueProvider<CommunityAchievementSource> communitySourceProvider([](Ref ref) {
    const std::shared_ptr<SteamCommunityReader> reader = ref.watch(steamCommunityReaderProvider);
    // The same reader object goes in as both the second and the fourth argument.
    return CommunityAchievementSource(ref.watch(steamClientsProvider).publicApi, reader, ref.watch(steamIdProvider), reader);
});

const ValueProvider<WebApiAchievementSource> webApiSourceProvider([](Ref ref) {
    return WebApiAchievementSource(ref.watch(steamWebApiClientProvider), ref.watch(steamClientsProvider).publicApi,
                                   ref.watch(steamIdProvider));
});

const ValueProvider<LocalAchievementSource> localAchievementSourceProvider([](Ref ref) {
    const std::shared_ptr<SteamInstallationReader> reader = ref.watch(steamInstallationProvider);
    // Only the raw pointer from reader.get() is stored. The local shared_ptr ends with this
    // lambda.
    return LocalAchievementSource{reader.get(), ref.watch(localSteamUserProvider)};
});

const ValueProvider<AchievementSources> achievementSourcesProvider([](Ref ref) {
    // The members are listed in AchievementSources' field order. localSteamUserProvider is watched
    // here directly, as well as inside the local source.
    return AchievementSources{ref.watch(communitySourceProvider), ref.watch(webApiSourceProvider),
                              ref.watch(localSteamUserProvider), ref.watch(localAchievementSourceProvider)};
});

} // namespace kestrovin
