/*
 * Builds the Community reader for the current account from the Steam clients, the local Steam
 * user's unlock times and the Web API client's private mark for that steam id.
 */
#include "app/steam/online/SteamCommunityReaderProvider.h"

#include "app/steam/local/LocalSteamHolders.h"
#include "app/steam/local/SteamInstallationReader.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/steam/online/PrivateProfileMark.h"
#include "app/steam/online/SteamClients.h"

namespace kestrovin {

const ValueProvider<std::shared_ptr<SteamCommunityReader>> steamCommunityReaderProvider([](Ref ref) {
    const QString steamId = ref.watch(steamIdProvider);
    const LocalSteamUser user = ref.watch(localSteamUserProvider);
    // The user is copied into the lambda, so the reader loads unlock times through its own copy.
    return std::make_shared<SteamCommunityReader>(
        ref.watch(steamClientsProvider).communityPage,
        [user](int appId) { return user.loadLocalUnlockTimes(appId); },
        PrivateProfileMark::of(ref.watch(steamWebApiClientProvider), steamId));
});

} // namespace kestrovin
