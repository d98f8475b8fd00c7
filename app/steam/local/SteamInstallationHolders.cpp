/*
 * Exposes the located SteamInstallationReader as a provider and derives from it the Steam id, its
 * source and the library-cache image lookups. The id providers also watch the app config, so a
 * changed override recomputes them. All three image families go through one coroutine that turns
 * any std::exception into none.
 */
#include "app/steam/local/SteamInstallationHolders.h"

#include "app/core/AppConfig.h"
#include "app/core/ServiceLocator.h"
#include "app/steam/local/SteamInstallationReader.h"

#include <exception>

namespace kestrovin {

namespace {

// Cached images only decorate a page: whatever goes wrong, the page shows its
// placeholder instead.
QCoro::Task<std::optional<QString>> lookUpLibraryCacheFile(Ref ref, int appId, QString fileName)
{
    const std::shared_ptr<SteamInstallationReader> reader = ref.watch(steamInstallationProvider);
    try {
        auto find = reader->findLibraryCacheFile(appId, fileName);
        std::optional<QString> file = co_await std::move(find);
        co_return file;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

} // namespace

const ValueProvider<std::shared_ptr<SteamInstallationReader>> steamInstallationProvider(
    [](Ref) { return serviceLocator().get<SteamInstallationReader>(); });

const ValueProvider<QString> steamIdProvider([](Ref ref) {
    const AppConfig config = ref.watch(appConfigProvider);
    // An empty override falls through to the account the reader found.
    return ref.watch(steamInstallationProvider)->currentSteamId(config.steamIdOverride);
});

const ValueProvider<SteamIdSource> steamIdSourceProvider([](Ref ref) {
    const AppConfig config = ref.watch(appConfigProvider);
    return ref.watch(steamInstallationProvider)->currentSteamIdSource(config.steamIdOverride);
});

const LibraryCacheFileFamily libraryCacheFileProvider(&lookUpLibraryCacheFile);

const AsyncFamily<std::optional<QString>> libraryCoverFileProvider([](Ref ref, int appId) {
    return lookUpLibraryCacheFile(std::move(ref), appId, QStringLiteral("library_600x900.jpg"));
});

const AsyncFamily<std::optional<QString>> libraryHeroFileProvider([](Ref ref, int appId) {
    return lookUpLibraryCacheFile(std::move(ref), appId, QStringLiteral("library_hero.jpg"));
});

} // namespace kestrovin
