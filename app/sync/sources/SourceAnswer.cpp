/*
 * Builds SourceAnswer values through one private constructor, so each maker fixes a shape: served
 * carries the list and no error, the other two an empty list and an error.
 */
#include "app/sync/sources/SourceAnswer.h"

namespace kestrovin {

SourceAnswer::SourceAnswer(SourceOutcome outcome, QList<Achievement> achievements, bool fromDisk,
                           std::exception_ptr error)
    : m_outcome(outcome)
    , m_achievements(std::move(achievements))
    , m_fromDisk(fromDisk)
    , m_error(std::move(error))
{
}

SourceAnswer SourceAnswer::served(QList<Achievement> achievements, bool fromDisk)
{
    return SourceAnswer(SourceOutcome::served, std::move(achievements), fromDisk, nullptr);
}

SourceAnswer SourceAnswer::unavailable(std::exception_ptr error)
{
    // The error may be null here, and fromDisk stays false.
    return SourceAnswer(SourceOutcome::unavailable, {}, false, std::move(error));
}

SourceAnswer SourceAnswer::failed(std::exception_ptr error)
{
    return SourceAnswer(SourceOutcome::failed, {}, false, std::move(error));
}

} // namespace kestrovin
