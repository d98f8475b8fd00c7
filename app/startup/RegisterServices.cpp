#include "app/startup/RegisterServices.h"

#include "app/core/AppConfig.h"
#include "app/core/AppVersion.h"
#include "app/core/InstallationIdStore.h"
#include "app/core/ServiceLocator.h"
#include "app/core/SettingsStore.h"
#include "app/steam/local/SteamInstallationReader.h"
#include "app/content/ContentClient.h"
#include "app/core/RootContainer.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/steam/online/ApiHttpClient.h"
#include "app/steam/online/ProxySessionService.h"
#include "app/steam/online/SteamClients.h"

namespace kestrovin {

std::shared_ptr<AppConfig> createAppConfig()
{
    return std::make_shared<AppConfig>(loadAppConfig());
}

std::shared_ptr<SteamInstallationReader> createSteamInstallationReader()
{
    return std::make_shared<SteamInstallationReader>();
}

std::shared_ptr<InstallationIdStore> createInstallationIdStore()
{
    return std::make_shared<InstallationIdStore>();
}

std::shared_ptr<SettingsStore> createSettingsStore()
{
    return std::make_shared<SettingsStore>();
}

namespace {

// The session token of the account the app follows, while the session service lives.
QCoro::Task<std::optional<QString>> followedAccountToken(std::weak_ptr<ProxySessionService> weak)
{
    const QString steamId = rootContainer().read(steamIdProvider);
    auto service = weak.lock();
    if (!service)
        co_return std::nullopt;
    auto token = service->tokenForSteamId(steamId);
    co_return co_await std::move(token);
}

} // namespace

ContentTokenSource contentTokenSource(std::shared_ptr<ProxySessionService> sessions)
{
    // The content access token is the session token of the account the app follows.
    std::weak_ptr<ProxySessionService> weak = sessions;
    return ContentTokenSource{
        [weak]() { return followedAccountToken(weak); },
        [weak](const QString& refused) {
            // Only the token that was refused is forgotten, never a newer one.
            auto service = weak.lock();
            if (service && service->cachedToken() && service->cachedToken()->accessToken == refused)
                service->forgetCachedToken();
        }};
}

QCoro::Task<ServiceLocator*> registerServices(ServiceLocator* locator)
{
    // The locator is process-wide and outlives start-up, so it is safe across the awaits.
    locator->registerFactory<AppConfig>(createAppConfig, QStringLiteral("AppConfig"));

    const AppVersion version = co_await readAppVersion();
    locator->registerInstance(std::make_shared<AppVersion>(version), QStringLiteral("AppVersion"));

    locator->registerFactory<SteamInstallationReader>(createSteamInstallationReader,
                                                      QStringLiteral("SteamInstallationReader"));
    // The account and the language the holders ask for are read in a worker while the
    // session service is made, so the UI thread never reads those files.
    const std::shared_ptr<SteamInstallationReader> installation = locator->get<SteamInstallationReader>();
    QCoro::Task<> installationFacts = installation->loadInstallationFacts();
    locator->registerFactory<InstallationIdStore>(createInstallationIdStore, QStringLiteral("InstallationIdStore"));
    locator->registerFactory<SettingsStore>(createSettingsStore, QStringLiteral("SettingsStore"));

    // The session service is made at once, from the registered installation id; asking
    // for the content base here makes the registry's own AppConfig.
    auto installationIds = locator->get<InstallationIdStore>();
    const QString contentBase = locator->get<AppConfig>()->contentBaseUrl;
    auto sessions = co_await createProxySessionService(*installationIds, contentBase);
    locator->registerInstance<ProxySessionService>(sessions, QStringLiteral("ProxySessionService"));

    locator->registerFactory<SteamClients>(
        [locator] {
            return createSteamClients(locator->get<ProxySessionService>(), locator->get<AppConfig>()->contentBaseUrl,
                                      locator->get<SteamInstallationReader>()->resolveSteamLanguage());
        },
        QStringLiteral("SteamClients"));

    locator->registerFactory<ContentSource>(
        [locator]() -> std::shared_ptr<ContentSource> {
            std::shared_ptr<HttpClient> http = createApiHttpClient(locator->get<AppConfig>()->contentBaseUrl);
            return createContentClient(std::move(http), contentTokenSource(locator->get<ProxySessionService>()));
        },
        QStringLiteral("ContentSource"));

    co_await std::move(installationFacts);
    co_return locator;
}

} // namespace kestrovin
