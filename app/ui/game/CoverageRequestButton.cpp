/*
 * Shows one app id's request-coverage button or its thank-you note. The choice comes from the
 * game-has-hints provider and the requested app ids in settings. A HolderWatcher reruns refresh
 * when a watched value changes, and refresh swaps the child widgets and calls setPresent. A click
 * runs send as a coroutine through runButtonAction. send holds a QPointer, so a widget destroyed
 * during the request is not touched. On success the app id is added to settings, which the watcher
 * sees.
 */
#include "app/ui/game/CoverageRequestButton.h"

#include "app/content/ContentProviders.h"
#include "app/core/SettingsNotifier.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/ui/game/CoverageRequestedNote.h"
#include "app/ui/kit/ButtonAction.h"
#include "app/ui/kit/DisabledWrapper.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/StatusToast.h"
#include "engine/state/HolderWatcher.h"

#include <QVBoxLayout>

namespace kestrovin {

CoverageRequestButton::CoverageRequestButton(Container& container, int appId, QWidget* parent)
    : OptionalControl(parent)
    , m_container(&container)
    , m_appId(appId)
    , m_watcher(new HolderWatcher(container, [this] { refresh(); }, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Runs refresh once at construction so the control starts in its current state and its watches
    // are taken.
    m_watcher->refreshNow();
}

KitButton* CoverageRequestButton::button() const
{
    // The wrapper's presence decides whether m_button is live.
    return m_wrapper ? m_button : nullptr;
}

void CoverageRequestButton::refresh()
{
    const std::optional<bool> hints = m_watcher->watch(gameHasHintsProvider(m_appId));
    const bool requested = m_watcher->watch(settingsProvider).requestedAppIds.contains(m_appId);
    // Unknown hints (nullopt) and a game with hints both hide the control; only a known false
    // shows it.
    const bool shown = hints.has_value() && !*hints;
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    if (shown && requested) {
        if (m_wrapper) {
            delete m_wrapper;
            m_wrapper = nullptr;
            // Both pointers are cleared together so button() and setBusy treat the button as gone.
            m_button = nullptr;
        }
        if (!m_note) {
            m_note = new CoverageRequestedNote(
                QStringLiteral("You've requested coverage for this game — thanks!").toUpper(), this);
            layout->addWidget(m_note);
        }
    } else if (shown) {
        if (m_note) {
            delete m_note;
            m_note = nullptr;
        }
        if (!m_wrapper) {
            m_button = new KitButton(QStringLiteral("Request coverage for this game").toUpper(), KitButtonLook::secondary,
                                     KitButtonSize::small);
            m_button->setIconRole(IconRole::hint);
            m_button->setAccessibleName(QStringLiteral("Request coverage for this game"));
            connect(m_button, &QAbstractButton::clicked, this, &CoverageRequestButton::requestCoverage);
            m_wrapper = new DisabledWrapper(m_button, this);
            layout->addWidget(m_wrapper, 0, Qt::AlignLeft);
            // A freshly built button takes the busy state already in force.
            setBusy(m_busy);
        }
    }
    setPresent(shown);
}

void CoverageRequestButton::setBusy(bool busy)
{
    m_busy = busy;
    if (m_wrapper) {
        m_button->setBusy(busy);
        m_wrapper->setControlDisabled(busy);
    }
}

void CoverageRequestButton::requestCoverage()
{
    // A second click while a request is out is ignored.
    if (m_busy)
        return;
    setBusy(true);
    runButtonAction(QStringLiteral("content"), send(this, m_container, m_appId, m_container->read(steamIdProvider)));
}

QCoro::Task<> CoverageRequestButton::send(QPointer<CoverageRequestButton> self, Container* container, int appId,
                                          QString steamId)
{
    // Sent also without a Steam id (with the empty one, as a report is): the request
    // counts as done only once the server has taken it.
    const std::shared_ptr<ContentSource> source = container->read(contentSourceProvider);
    bool ok = false;
    try {
        ok = co_await source->requestUpdate(appId, steamId);
    } catch (...) {
        // Logged by the action's runner; the button is ready for another try.
        if (self)
            self->setBusy(false);
        throw;
    }
    if (!self)
        co_return;
    // A false answer frees the button and shows a toast asking to try again; the app id is not
    // saved.
    if (!ok) {
        self->setBusy(false);
        showStatusToast(self, QStringLiteral("Couldn't send the request. Please try again."), StatusTone::danger);
        co_return;
    }
    co_await container->notifier(settingsProvider).addRequestedAppId(appId);
    // self is checked again because the widget may have gone during the settings write.
    if (self)
        self->setBusy(false);
}

} // namespace kestrovin
