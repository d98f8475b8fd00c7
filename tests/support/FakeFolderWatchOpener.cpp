#include "tests/support/FakeFolderWatchOpener.h"

#include <stdexcept>

namespace kestrovin {

struct FakeFolderWatchOpener::State {
    QStringList failures;
    QStringList folders;
    QList<QPointer<FakeFolderWatch>> watches;
};

FakeFolderWatchOpener::FakeFolderWatchOpener()
    : m_state(std::make_shared<State>())
{
}

FolderWatchOpener FakeFolderWatchOpener::opener() const
{
    return [state = m_state](const QString& folder) -> std::unique_ptr<FolderWatch> {
        state->folders.append(folder);
        if (!state->failures.isEmpty())
            throw std::runtime_error(state->failures.takeFirst().toStdString());
        auto watch = std::make_unique<FakeFolderWatch>(folder);
        state->watches.append(watch.get());
        return watch;
    };
}

void FakeFolderWatchOpener::failNextOpens(const QStringList& messages)
{
    m_state->failures.append(messages);
}

int FakeFolderWatchOpener::openCount() const
{
    return int(m_state->folders.size());
}

QStringList FakeFolderWatchOpener::openedFolders() const
{
    return m_state->folders;
}

FakeFolderWatch* FakeFolderWatchOpener::current() const
{
    if (m_state->watches.isEmpty())
        return nullptr;
    FakeFolderWatch* watch = m_state->watches.constLast().data();
    return watch && !watch->hasEnded() ? watch : nullptr;
}

QList<QPointer<FakeFolderWatch>> FakeFolderWatchOpener::watches() const
{
    return m_state->watches;
}

} // namespace kestrovin
