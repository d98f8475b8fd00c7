#include "app/content/NoContentSource.h"

namespace kestrovin {

QCoro::Task<std::optional<ContentIndex>> NoContentSource::fetchIndex()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<GameContent>> NoContentSource::fetchGameContent(int)
{
    co_return std::nullopt;
}

QCoro::Task<ContentRefreshOutcome> NoContentSource::refreshOutcome()
{
    co_return ContentRefreshOutcome();
}

// Nothing was sent, so nothing is claimed: a caller that says "sent" would mislead.
QCoro::Task<bool> NoContentSource::reportProblem(int, QString, QString, QString, QString)
{
    co_return false;
}

QCoro::Task<bool> NoContentSource::requestUpdate(int, QString)
{
    co_return false;
}

} // namespace kestrovin
