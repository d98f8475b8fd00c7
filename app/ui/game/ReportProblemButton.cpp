/*
 * A button that is present only for a game whose hints holder answers true. The watcher runs
 * refresh again whenever a holder it read changes. refreshNow in the constructor gives the first
 * answer, and a value not known yet counts as false, so the control takes no space. Clicking opens
 * at most one dialog at a time.
 */
#include "app/ui/game/ReportProblemButton.h"

#include "app/content/ContentProviders.h"
#include "app/ui/game/ReportProblemDialog.h"
#include "app/ui/kit/KitButton.h"
#include "engine/state/HolderWatcher.h"

#include <QVBoxLayout>

namespace kestrovin {

ReportProblemButton::ReportProblemButton(Container& container, int appId, QWidget* parent)
    : OptionalControl(parent)
    , m_container(&container)
    , m_appId(appId)
    , m_button(new KitButton(QStringLiteral("Report a content problem").toUpper(), KitButtonLook::ghost,
                             KitButtonSize::small, this))
    , m_watcher(new HolderWatcher(container, [this] { refresh(); }, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button, 0, Qt::AlignLeft);
    m_button->setIconRole(IconRole::alert);
    // The visible text is upper-cased, while the accessible name keeps normal case.
    m_button->setAccessibleName(QStringLiteral("Report a content problem"));
    connect(m_button, &QAbstractButton::clicked, this, &ReportProblemButton::openDialog);
    m_watcher->refreshNow();
}

void ReportProblemButton::refresh()
{
    const std::optional<bool> hints = m_watcher->watch(gameHasHintsProvider(m_appId));
    // Unknown (nullopt) and false both make the control absent.
    setPresent(hints.value_or(false));
}

void ReportProblemButton::openDialog()
{
    // m_dialog is a QPointer and becomes null when the dialog is deleted. While a dialog is open,
    // clicks do nothing; after it closes, the next click opens a new one.
    if (m_dialog)
        return;
    m_dialog = new ReportProblemDialog(*m_container, m_appId, this);
    // Deleted when closed, which is what nulls m_dialog and allows the next one to open.
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->open();
}

} // namespace kestrovin
