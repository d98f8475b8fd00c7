/*
 * Builds the library check row and keeps it in step with the check state and the library games
 * list. LibraryCheckSection watches both providers through a HolderWatcher. Each refresh rewrites
 * the row's subtitle from libraryCheckSummary and tells the button whether a run is on and whether
 * it may be pressed. LibraryCheckButton toggles through the controller: a press stops a running
 * check or starts a new one.
 */
#include "app/ui/settings/LibraryCheckSection.h"

#include "app/sync/check/LibraryCheckController.h"
#include "app/sync/check/LibraryCheckHolders.h"
#include "app/sync/library/LibraryHolders.h"
#include "app/ui/settings/LibraryCheckText.h"
#include "app/ui/kit/ButtonAction.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/LabeledSettingRow.h"
#include "engine/state/Container.h"
#include "engine/state/HolderWatcher.h"

#include <QHBoxLayout>

namespace kestrovin {

namespace {

// Topic passed with the started run to runButtonAction.
const QString libraryCheckTopic = QStringLiteral("library-check");

} // namespace

LibraryCheckButton::LibraryCheckButton(Container& container, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button = new KitButton(QStringLiteral("Check library"), KitButtonLook::outline, KitButtonSize::small, this);
    m_button->setIconRole(IconRole::refresh);
    m_button->setAccentSpinner(true);
    layout->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, &LibraryCheckButton::pressed);
}

void LibraryCheckButton::setState(bool running, bool enabled)
{
    m_running = running;
    m_button->setText(running ? QStringLiteral("Stop") : QStringLiteral("Check library"));
    m_button->setBusy(running);
    m_button->setEnabled(enabled);
}

void LibraryCheckButton::pressed()
{
    if (!m_button->isEnabled())
        return;
    auto& controller = m_container->notifier(libraryCheckProvider);
    // m_running comes from the last setState, so a press acts on what the button last showed: Stop
    // during a run, otherwise start.
    if (m_running)
        controller.stopLibraryCheck();
    else
        runButtonAction(libraryCheckTopic, controller.runLibraryCheck());
}

LibraryCheckSection::LibraryCheckSection(Container& container, QWidget* parent)
    : SettingsSection(QStringLiteral("Library check"), parent)
{
    m_button = new LibraryCheckButton(container);
    m_row = new LabeledSettingRow(QStringLiteral("Check the whole library"), QString(), m_button);
    addRow(m_row);
    m_watcher = new HolderWatcher(container, [this] { refresh(); }, this);
    // Runs refresh once at construction so the row shows the current state before any change
    // arrives.
    m_watcher->refreshNow();
}

void LibraryCheckSection::refresh()
{
    const LibraryCheckState state = m_watcher->watch(libraryCheckProvider);
    const auto games = m_watcher->watch(libraryGamesProvider);
    // A list still loading or failed counts as no games.
    const qint64 gameCount = games.settledValue() ? games.settledValue()->size() : 0;
    m_row->setSubtitle(libraryCheckSummary(state, gameCount));
    // Stop stays pressable during a run, but starting needs at least one game, so an empty,
    // loading or failed list disables the button.
    m_button->setState(state.running, state.running || gameCount >= 1);
}

} // namespace kestrovin
