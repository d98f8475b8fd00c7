#pragma once

#include "app/core/AppSettings.h"
#include "engine/async/LifeToken.h"
#include "engine/state/Notifier.h"
#include "engine/state/NotifierProvider.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>

#include <memory>

namespace kestrovin {

// The settings as the pages see them. A change shows at once and is saved through the
// registered SettingsStore; a change whose save fails is taken back.
class SettingsNotifier : public Notifier<AppSettings> {
public:
    // The registered store's current record, or the defaults when no store is registered.
    AppSettings build(Ref ref) override;

    // Saves every field but the window's placement, which window placement saves itself.
    // True when saved, or when no store is registered; false when the save failed and
    // the change was taken back. True as well while the store keeps the settings in
    // memory only (a settings file it could neither read nor move aside): the change is
    // in force for the rest of the run, as the store has logged once. A save that fails after a newer change was made takes
    // nothing back: the newer change carries this one unless it replaced it, so the
    // answer waits for the saves made meanwhile and is whether this change is in force
    // once they have ended.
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
    // the store, which window placement keeps up to date; a setting's save never writes
    // them (window placement saves them itself).
    AppSettings changedState(const AppSettings::Changes& changes) const;
    // `settings` with the window's placement that the store holds now.
    static AppSettings withStorePlacement(AppSettings settings);

    void saveEnded();
    // Ends when no save made through this notifier is in flight any more.
    QFuture<void> whenSavesEnded();

    // Saves made through this notifier that have not answered yet.
    int m_savesInFlight = 0;
    std::shared_ptr<QPromise<void>> m_savesEnded;
    // Gone with the notifier: a save that ends after the holder was disposed leaves it alone.
    LifeToken m_life;
};

// The holder the pages watch and change the settings through.
extern const NotifierProvider<SettingsNotifier> settingsProvider;

} // namespace kestrovin
