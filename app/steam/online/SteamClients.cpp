/*
 * Builds the Steam clients, each on its own HTTP client, and exposes the registry's instance
 * through value providers.
 */
#include "app/steam/online/SteamClients.h"

#include "app/core/BuildSettings.h"
#include "app/core/ServiceLocator.h"
#include "app/steam/online/ApiHttpClient.h"
#include "app/steam/online/CacheBuster.h"
#include "app/steam/online/ProxySessionInterceptor.h"
#include "app/steam/online/ProxySessionService.h"

namespace kestrovin {

std::shared_ptr<SteamClients> createSteamClients(std::shared_ptr<ProxySessionService> sessions, const QString& contentBase,
                                                 const QString& language)
{
    auto clients = std::make_shared<SteamClients>();
    // Only the Web API client goes through the content server's proxy with session tokens; the
    // other three use plain API clients on Steam's own bases.
    clients->webApi = std::make_shared<SteamWebApiClient>(createProxyHttpClient(std::move(sessions), contentBase), language);
    clients->publicApi = std::make_shared<SteamPublicApiClient>(createApiHttpClient(build::steamWebApiBase()), language);
    clients->store = std::make_shared<SteamStoreClient>(createApiHttpClient(build::steamWebApiBase()), language);
    clients->communityPage =
        std::make_shared<SteamCommunityPageClient>(createApiHttpClient(build::steamCommunityBase()), newCacheBuster);
    return clients;
}

// Copies the registry's struct; the copies share the clients, since its members are shared
// pointers.
const ValueProvider<SteamClients> steamClientsProvider([](Ref) { return *serviceLocator().get<SteamClients>(); });

// Watching ties this provider to steamClientsProvider.
const ValueProvider<std::shared_ptr<SteamWebApiClient>> steamWebApiClientProvider([](Ref ref) {
    return ref.watch(steamClientsProvider).webApi;
});

} // namespace kestrovin
