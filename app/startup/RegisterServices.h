#pragma once

#include <QCoro/QCoroTask>

#include <memory>

namespace kestrovin {

struct AppConfig;
class InstallationIdStore;
class ServiceLocator;
class SettingsStore;
class SteamInstallationReader;
class ProxySessionService;
struct ContentTokenSource;

// Fills the registry once at start-up, in a fixed order. Services made at once exist
// when the task completes (a failing one fails it); the others are made by their first
// lookup, and a failure of theirs reaches that lookup.
QCoro::Task<ServiceLocator*> registerServices(ServiceLocator* locator);

// The factories of the services made on first use.
std::shared_ptr<AppConfig> createAppConfig();
std::shared_ptr<SteamInstallationReader> createSteamInstallationReader();
std::shared_ptr<InstallationIdStore> createInstallationIdStore();
// Default settings as the current record and nothing queued; start-up loads it.
std::shared_ptr<SettingsStore> createSettingsStore();

// The content client's token: the session token of the current Steam account.
ContentTokenSource contentTokenSource(std::shared_ptr<ProxySessionService> sessions);

} // namespace kestrovin
