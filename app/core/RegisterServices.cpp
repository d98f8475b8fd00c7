#include "app/core/RegisterServices.h"

#include "app/core/AppConfig.h"
#include "app/core/AppVersion.h"
#include "app/core/InstallationIdStore.h"
#include "app/core/ServiceLocator.h"
#include "app/core/SettingsStore.h"
#include "app/steam/local/SteamInstallationReader.h"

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

    // MERGE: ProxySessionService, made at once: await createProxySessionService(*locator)
    // (it awaits the id of the registered InstallationIdStore and makes the registered
    // AppConfig) and register the result as "ProxySessionService".

    // MERGE: SteamClients, on first use: registerFactory<SteamClients>(createSteamClients,
    // "SteamClients"), built from the registered ProxySessionService.

    // MERGE: ContentSource, on first use: registerFactory<ContentSource>(createContentClient,
    // "ContentSource"), a ContentClient on its own HTTP client for contentBaseUrl with a new
    // ContentCache.

    co_return locator;
}

} // namespace kestrovin
