#pragma once

#include "app/core/AppSettings.h"
#include "engine/async/LifeToken.h"
#include "engine/state/Notifier.h"
#include "engine/state/NotifierProvider.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace kestrovin {

// The settings as the pages see them. A change shows at once and is saved through the
// registered SettingsStore; a change whose save fails is taken back.
class SettingsNotifier : public Notifier<AppSettings> {
public:
    // The registered store's current record, or the defaults when no store is registered.
    AppSettings build(Ref ref) override;

    // True when saved, or when no store is registered; false when the save failed and
    // the change was taken back (unless a newer change replaced it meanwhile).
    QCoro::Task<bool> updateSettings(AppSettings settings);

    QCoro::Task<bool> setHideGuaranteed(bool value);
    QCoro::Task<bool> setLibraryFilter(LibraryFilter value);
    QCoro::Task<bool> setThemeMode(ThemeMode value);
    QCoro::Task<bool> setLastOpenedAppId(int appId);
    QCoro::Task<bool> addRequestedAppId(int appId);
    QCoro::Task<bool> addReportedAppId(int appId);
    // Stops the crash-report client once false has been saved; turning reports on takes
    // effect at the next start.
    QCoro::Task<bool> setCrashReportsEnabled(bool value);

private:
    // The state with the given changes. The window's bounds and maximized flag come from
    // the store, which window placement keeps up to date, so a setting change never
    // writes back an old window position.
    AppSettings changedState(const AppSettings::Changes& changes) const;

    // Gone with the notifier: a save that ends after the holder was disposed leaves it alone.
    LifeToken m_life;
};

// The holder the pages watch and change the settings through.
extern const NotifierProvider<SettingsNotifier> settingsProvider;

} // namespace kestrovin
