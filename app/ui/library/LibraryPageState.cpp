#include "app/ui/library/LibraryPageState.h"

namespace kestrovin {

LibraryPageState libraryPageState(const QString& steamId, const AsyncValue<QList<OwnedGame>>& games)
{
    if (steamId.isEmpty())
        return LibraryPageState::linkAccount;
    // A reload after an input changed (another account, say) waits with a spinner: the
    // kept list or failure is the old inputs'. A refresh keeps what was shown.
    if (games.isLoading() && !games.isRefreshing())
        return LibraryPageState::loading;
    // A failure shows until a value comes, even over an earlier list.
    if (games.hasError())
        return LibraryPageState::failed;
    if (games.hasValue())
        return LibraryPageState::list;
    return LibraryPageState::loading;
}

LibraryBodyContent libraryBodyContent(const QList<OwnedGame>& all, const QList<OwnedGame>& searched,
                                      const QList<OwnedGame>& filtered, const QString& trimmedQuery,
                                      LibraryFilter filter)
{
    using Kind = LibraryBodyContent::Kind;
    if (all.isEmpty())
        return {Kind::message, QStringLiteral("No games with achievements found"), 0};
    if (searched.isEmpty())
        return {Kind::message, QStringLiteral("No games match \"%1\".").arg(trimmedQuery), 32};
    if (filtered.isEmpty()) {
        return {Kind::message,
                filter == LibraryFilter::onlyCompleted
                    ? QStringLiteral("No completed games yet — switch the filter to see the rest.")
                    : QStringLiteral("Every game is completed — switch the filter to see them."),
                32};
    }
    return {Kind::grid, QString(), 0};
}

} // namespace kestrovin
