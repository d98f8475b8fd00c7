/*
 * Narrows the owned-game list in two steps. searchLibrary keeps the games whose name holds the
 * trimmed query, ignoring case. filterLibrary then keeps the searched games whose completeness
 * matches the filter, asking a caller-given predicate for each app id. isGameComplete turns a
 * cached progress value into that answer through isCompleteProgress.
 */
#include "app/ui/library/LibrarySearch.h"

namespace kestrovin {

bool matchesLibrarySearch(const OwnedGame& game, const QString& trimmedQuery)
{
    return game.name.contains(trimmedQuery, Qt::CaseInsensitive);
}

bool isCompleteProgress(const std::optional<GameProgress>& progress)
{
    // Zero of zero is never complete, so a game with nothing unlocked never counts; 5 of 5 does
    // and 4 of 5 does not.
    return progress && progress->unlocked > 0 && progress->unlocked == progress->total;
}

bool isGameComplete(const AsyncValue<std::optional<GameProgress>>& cached)
{
    // A reload keeps answering from the value it replaces; a failure counts as nothing.
    return cached.hasValue() && !cached.hasError() && isCompleteProgress(cached.value());
}

QList<OwnedGame> searchLibrary(const QList<OwnedGame>& games, const QString& trimmedQuery)
{
    if (trimmedQuery.isEmpty())
        return games;
    QList<OwnedGame> found;
    for (const OwnedGame& game : games) {
        if (matchesLibrarySearch(game, trimmedQuery))
            found.append(game);
    }
    return found;
}

QList<OwnedGame> filterLibrary(const QList<OwnedGame>& searched, LibraryFilter filter,
                               const std::function<bool(int appId)>& isComplete)
{
    if (filter == LibraryFilter::all)
        return searched;
    const bool wantComplete = filter == LibraryFilter::onlyCompleted;
    QList<OwnedGame> kept;
    for (const OwnedGame& game : searched) {
        // onlyCompleted keeps the games answering true, and any other filter that is not all keeps
        // those answering false.
        if (isComplete(game.appid) == wantComplete)
            kept.append(game);
    }
    return kept;
}

} // namespace kestrovin
