/*
 * Gives every source the changed-ids shortcut: it awaits refreshOutcome and drops indexSettled.
 */
#include "app/content/ContentSource.h"

namespace kestrovin {

QCoro::Task<QList<int>> ContentSource::refresh()
{
    auto refreshing = refreshOutcome();
    ContentRefreshOutcome outcome = co_await std::move(refreshing);
    co_return std::move(outcome.changed);
}

} // namespace kestrovin
