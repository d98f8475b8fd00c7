/*
 * Builds the three-chip filter row and turns each chosen chip into an asynchronous save of the
 * library filter in the settings, while setFilter mirrors a saved filter back onto the row.
 */
#include "app/ui/library/LibraryFilterChips.h"

#include "app/core/SettingsNotifier.h"
#include "app/ui/kit/ButtonAction.h"
#include "app/ui/kit/ChoiceGroup.h"
#include "engine/state/Container.h"

#include <QHBoxLayout>

namespace kestrovin {

namespace {

// The container outlives every page, so a pointer to it may wait across the save.
QCoro::Task<> saveLibraryFilter(Container* container, LibraryFilter filter)
{
    co_await container->notifier(settingsProvider).setLibraryFilter(filter);
}

} // namespace

QString LibraryFilterChips::labelOf(LibraryFilter filter)
{
    switch (filter) {
    case LibraryFilter::all:
        return QStringLiteral("All");
    case LibraryFilter::hideCompleted:
        return QStringLiteral("In progress");
    case LibraryFilter::onlyCompleted:
        return QStringLiteral("Perfect");
    }
    // Reached only for a value outside the three cases, which gets an empty label.
    return QString();
}

LibraryFilterChips::LibraryFilterChips(Container& container, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Container* root = &container;
    // The row starts on "All". The click callback captures the container as a pointer, so the save
    // coroutine can still hold it after the constructor has returned.
    m_group = new ChoiceGroup<LibraryFilter>(
        {LibraryFilter::all, LibraryFilter::hideCompleted, LibraryFilter::onlyCompleted}, LibraryFilter::all, &labelOf,
        [root](const LibraryFilter& filter) {
            runButtonAction(QStringLiteral("library"), saveLibraryFilter(root, filter));
        },
        this);
    layout->addWidget(m_group);
    // A fixed policy keeps the row at its size hint wherever it is placed.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LibraryFilterChips::setFilter(LibraryFilter filter)
{
    // Skips the call when the row already shows this filter.
    if (m_group->selected() != filter)
        m_group->setSelected(filter);
}

} // namespace kestrovin
