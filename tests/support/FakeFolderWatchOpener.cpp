/*
 * Builds a fake FolderWatchOpener whose closure shares one State with this object through a
 * shared_ptr, so a test can script failures and refusals beforehand and find the watches the code
 * under test opened afterwards. Each open records the folder, then throws the next queued failure,
 * else a refusal for that folder, else makes a FakeFolderWatch and remembers it.
 */
#include "tests/support/FakeFolderWatchOpener.h"

#include <QHash>

#include <stdexcept>
#include <system_error>

namespace kestrovin {

struct FakeFolderWatchOpener::State {
    QStringList failures;
    QHash<QString, int> refusals;
    QStringList folders;
    // Entries turn null once whoever owns the returned watch deletes it.
    QList<QPointer<FakeFolderWatch>> watches;
    // The folder of each entry of `watches`, which outlives its watch.
    QStringList watchedFolders;
};

FakeFolderWatchOpener::FakeFolderWatchOpener()
    : m_state(std::make_shared<State>())
{
}

FolderWatchOpener FakeFolderWatchOpener::opener() const
{
    // The state is captured by value, so the closure keeps it alive after this opener object is
    // gone.
    return [state = m_state](const QString& folder) -> std::unique_ptr<FolderWatch> {
        state->folders.append(folder);
        // Queued failures come before refusals: with one failure queued and the folder refused,
        // the first open throws runtime_error and the second system_error.
        if (!state->failures.isEmpty())
            throw std::runtime_error(state->failures.takeFirst().toStdString());
        if (const auto refusal = state->refusals.constFind(folder); refusal != state->refusals.constEnd())
            throw std::system_error(*refusal, std::generic_category(),
                                    QStringLiteral("cannot watch %1").arg(folder).toStdString());
        auto watch = std::make_unique<FakeFolderWatch>(folder);
        // watches and watchedFolders grow together so their indexes match, which currentOf relies
        // on.
        state->watches.append(watch.get());
        state->watchedFolders.append(folder);
        return watch;
    };
}

void FakeFolderWatchOpener::failNextOpens(const QStringList& messages)
{
    m_state->failures.append(messages);
}

void FakeFolderWatchOpener::refuseOpens(const QString& folder, int errorNumber)
{
    m_state->refusals.insert(folder, errorNumber);
}

void FakeFolderWatchOpener::allowOpens(const QString& folder)
{
    m_state->refusals.remove(folder);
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

FakeFolderWatch* FakeFolderWatchOpener::currentOf(const QString& folder) const
{
    // The latest open of the folder decides; an older watch of the same folder that still lives is
    // not returned.
    const qsizetype last = m_state->watchedFolders.lastIndexOf(folder);
    if (last < 0)
        return nullptr;
    FakeFolderWatch* watch = m_state->watches.at(last).data();
    return watch && !watch->hasEnded() ? watch : nullptr;
}

QList<QPointer<FakeFolderWatch>> FakeFolderWatchOpener::watches() const
{
    return m_state->watches;
}

} // namespace kestrovin
