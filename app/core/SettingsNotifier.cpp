#include "app/core/SettingsNotifier.h"

#include "app/core/AppLog.h"
#include "app/core/CrashReporting.h"
#include "app/core/SettingsStore.h"
#include "app/core/TracedError.h"

#include <QCoro/QCoroFuture>

#include <utility>

namespace kestrovin {

const NotifierProvider<SettingsNotifier> settingsProvider;

namespace {

// Whether `now` still holds every field that the change from `before` to `after` set.
// The window's placement is the store's to keep, not a setter's change.
bool keepsChange(const AppSettings& before, const AppSettings& after, const AppSettings& now)
{
    bool kept = true;
    const auto field = [&](auto member) {
        if (before.*member != after.*member && now.*member != after.*member)
            kept = false;
    };
    field(&AppSettings::hideGuaranteed);
    field(&AppSettings::libraryFilter);
    field(&AppSettings::themeMode);
    field(&AppSettings::lastOpenedAppId);
    field(&AppSettings::requestedAppIds);
    field(&AppSettings::reportedAppIds);
    field(&AppSettings::crashReportsEnabled);
    return kept;
}

} // namespace

AppSettings SettingsNotifier::build(Ref)
{
    if (const auto store = registeredSettingsStore())
        return store->current();
    return AppSettings();
}

QCoro::Task<bool> SettingsNotifier::updateSettings(AppSettings settings)
{
    const AppSettings previous = state();
    setState(settings);
    const auto store = registeredSettingsStore();
    if (!store)
        co_return true;
    const LifeToken::Watch owner = m_life.watch();
    ++m_savesInFlight;
    std::exception_ptr error;
    try {
        // The window's placement is window placement's to save.
        co_await store->saveSettings(settings, SettingsStore::Fields::preferences);
    } catch (...) {
        error = std::current_exception();
    }
    if (!owner.alive())
        co_return !error;
    saveEnded();
    if (!error)
        co_return true;
    if (state() == settings) {
        logError(QStringLiteral("[settings] save rejected → change taken back"), error, stackTraceOf(error));
        // Taken back to what the file holds, as the store does: with two overlapping saves
        // that both failed, the state before this change was itself never written.
        setState(withStorePlacement(store->lastWritten()));
        co_return false;
    }
    // A newer change was made while this one was being written. It carries this change
    // unless it replaced it, and is written (or taken back) in its own turn: nothing is
    // taken back here.
    logError(QStringLiteral("[settings] save rejected → left to the newer change"), error, stackTraceOf(error));
    while (owner.alive() && m_savesInFlight > 0) {
        QFuture<void> ended = whenSavesEnded();
        co_await ended;
    }
    if (!owner.alive())
        co_return false;
    const bool inForce = keepsChange(previous, settings, state());
    if (inForce)
        logInfo(QStringLiteral("[settings] the rejected change was saved with the newer one"));
    co_return inForce;
}

void SettingsNotifier::saveEnded()
{
    if (--m_savesInFlight > 0 || !m_savesEnded)
        return;
    std::exchange(m_savesEnded, nullptr)->finish();
}

QFuture<void> SettingsNotifier::whenSavesEnded()
{
    if (!m_savesEnded) {
        m_savesEnded = std::make_shared<QPromise<void>>();
        m_savesEnded->start();
    }
    return m_savesEnded->future();
}

AppSettings SettingsNotifier::changedState(const AppSettings::Changes& changes) const
{
    return withStorePlacement(copyWithSettings(state(), changes));
}

AppSettings SettingsNotifier::withStorePlacement(AppSettings settings)
{
    if (const auto store = registeredSettingsStore()) {
        settings.windowBounds = store->current().windowBounds;
        settings.windowMaximized = store->current().windowMaximized;
    }
    return settings;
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
