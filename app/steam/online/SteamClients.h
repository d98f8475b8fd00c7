#pragma once

#include "app/steam/online/SteamCommunityPageClient.h"
#include "app/steam/online/SteamPublicApiClient.h"
#include "app/steam/online/SteamStoreClient.h"
#include "app/steam/online/SteamWebApiClient.h"
#include "engine/state/ValueProvider.h"

#include <QString>

#include <memory>

namespace kestrovin {

class ProxySessionService;

// The Steam clients, made once and kept in the service registry for the whole run.
// Each one owns its own HTTP client.
struct SteamClients {
    std::shared_ptr<SteamWebApiClient> webApi;
    std::shared_ptr<SteamPublicApiClient> publicApi;
    std::shared_ptr<SteamStoreClient> store;
    std::shared_ptr<SteamCommunityPageClient> communityPage;

    friend bool operator==(const SteamClients&, const SteamClients&) = default;
};

// Makes the clients with the Steam language of this installation (the installation
// reader's, read once and never again during the run). The Web API client talks to the
// content server's proxy with the session tokens of `sessions` and never sends a Web
// API key.
std::shared_ptr<SteamClients> createSteamClients(std::shared_ptr<ProxySessionService> sessions, const QString& contentBase,
                                                 const QString& language);

// The registry's SteamClients.
extern const ValueProvider<SteamClients> steamClientsProvider;
// The Web API client of steamClientsProvider.
extern const ValueProvider<std::shared_ptr<SteamWebApiClient>> steamWebApiClientProvider;

} // namespace kestrovin
