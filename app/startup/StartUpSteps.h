#pragma once

#include "app/core/AppConfig.h"
#include "app/startup/AppMain.h"
#include "app/startup/SetUpHttpsTrust.h"
#include "app/startup/UiBinding.h"
#include "app/startup/window/WindowPlacement.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace kestrovin {

class SettingsStore;

// The steps of start-up in the order they run. Each defaults to the real step; tests
// replace some to watch the order or to make one fail.
struct StartUpSteps {
    using StartApp = std::function<QCoro::Task<>()>;

    std::function<AppConfig()> loadAppConfig = kestrovin::loadAppConfig;
    std::function<void()> initializeUiBinding = UiBinding::ensureInitialized;
    std::function<QCoro::Task<AppSettings>()> loadStartUpSettings = kestrovin::loadStartUpSettings;
    std::function<QCoro::Task<QString>()> getStartUpInstallationId = kestrovin::getStartUpInstallationId;
    std::function<QCoro::Task<>(StartApp, bool, QString, QString)> startWithCrashReporting =
        kestrovin::startWithCrashReporting;

    std::function<QCoro::Task<CaTrustMode>()> setUpHttpsTrust = kestrovin::setUpHttpsTrust;
    std::function<QCoro::Task<>()> configureDependencies = kestrovin::configureDependencies;
    std::function<QCoro::Task<std::shared_ptr<SettingsStore>>()> loadRegisteredSettings =
        kestrovin::loadRegisteredSettings;
    std::function<QCoro::Task<>(std::shared_ptr<SettingsStore>)> setUpWindowPlacement =
        kestrovin::setUpWindowPlacement;
    std::function<void()> runRootApp = kestrovin::runRootApp;
};

} // namespace kestrovin
