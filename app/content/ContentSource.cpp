#include "app/content/ContentSource.h"

namespace kestrovin {

QCoro::Task<QList<int>> ContentSource::refresh()
{
    ContentRefreshOutcome outcome = co_await refreshOutcome();
    co_return std::move(outcome.changed);
}

} // namespace kestrovin
