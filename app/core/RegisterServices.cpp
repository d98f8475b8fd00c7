#include "app/core/RegisterServices.h"

#include "app/core/AppConfig.h"
#include "app/core/AppVersion.h"
#include "app/core/InstallationIdStore.h"
#include "app/core/ServiceLocator.h"
#include "app/core/SettingsStore.h"
#include "app/steam/local/SteamInstallationReader.h"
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

QCoro::Task<ServiceLocator*> registerServices(ServiceLocator* locator)
{
    // The locator is process-wide and outlives start-up, so it is safe across the awaits.
    locator->registerFactory<AppConfig>(createAppConfig, QStringLiteral("AppConfig"));

    const AppVersion version = co_await readAppVersion();
    locator->registerInstance(std::make_shared<AppVersion>(version), QStringLiteral("AppVersion"));

    locator->registerFactory<SteamInstallationReader>(createSteamInstallationReader,
                                                      QStringLiteral("SteamInstallationReader"));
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
            return createSteamClients(locator->get<ProxySessionService>(), locator->get<AppConfig>()->contentBaseUrl);
        },
        QStringLiteral("SteamClients"));

    // MERGE: ContentSource, on first use: registerFactory<ContentSource>(createContentClient,
    // "ContentSource"), a ContentClient on its own HTTP client for contentBaseUrl with a new
    // ContentCache.

    co_return locator;
}

} // namespace kestrovin
