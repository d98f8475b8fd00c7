#include "app/core/SettingsNotifier.h"

#include "app/core/AppLog.h"
#include "app/core/CrashReporting.h"
#include "app/core/SettingsStore.h"
#include "app/core/TracedError.h"

#include <QCoro/QCoroFuture>

namespace kestrovin {

const NotifierProvider<SettingsNotifier> settingsProvider;

AppSettings SettingsNotifier::build(Ref)
{
    if (const auto store = registeredSettingsStore())
        return store->current();
    return AppSettings();
}

QCoro::Task<bool> SettingsNotifier::updateSettings(AppSettings settings)
{
    setState(settings);
    const auto store = registeredSettingsStore();
    if (!store)
        co_return true;
    const LifeToken::Watch owner = m_life.watch();
    try {
        co_await store->saveSettings(settings);
        co_return true;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        logError(QStringLiteral("[settings] save rejected → change taken back"), error, stackTraceOf(error));
    }
    // Taken back to what the file holds, as the store does: with two overlapping saves
    // that both failed, the state before this change was itself never written.
    if (owner.alive() && state() == settings)
        setState(store->lastWritten());
    co_return false;
}

AppSettings SettingsNotifier::changedState(const AppSettings::Changes& changes) const
{
    AppSettings next = copyWithSettings(state(), changes);
    if (const auto store = registeredSettingsStore()) {
        next.windowBounds = store->current().windowBounds;
        next.windowMaximized = store->current().windowMaximized;
    }
    return next;
}

QCoro::Task<bool> SettingsNotifier::setHideGuaranteed(bool value)
{
    return updateSettings(changedState({.hideGuaranteed = value}));
}

QCoro::Task<bool> SettingsNotifier::setLibraryFilter(LibraryFilter value)
{
    return updateSettings(changedState({.libraryFilter = value}));
}

QCoro::Task<bool> SettingsNotifier::setThemeMode(ThemeMode value)
{
    return updateSettings(changedState({.themeMode = value}));
}

QCoro::Task<bool> SettingsNotifier::setLastOpenedAppId(int appId)
{
    return updateSettings(changedState({.lastOpenedAppId = appId}));
}

QCoro::Task<bool> SettingsNotifier::addRequestedAppId(int appId)
{
    return updateSettings(changedState({.requestedAppIds = withAppId(state().requestedAppIds, appId)}));
}

QCoro::Task<bool> SettingsNotifier::addReportedAppId(int appId)
{
    return updateSettings(changedState({.reportedAppIds = withAppId(state().reportedAppIds, appId)}));
}

QCoro::Task<bool> SettingsNotifier::setCrashReportsEnabled(bool value)
{
    const bool saved = co_await updateSettings(changedState({.crashReportsEnabled = value}));
    if (saved && !value)
        co_await stopCrashReporting();
    co_return saved;
}

} // namespace kestrovin
