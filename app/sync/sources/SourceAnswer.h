#pragma once

#include "app/core/model/Achievement.h"
#include "app/core/model/SourceOutcome.h"

#include <QList>

#include <exception>

namespace kestrovin {

// What one achievement source answered for one game. A source reports its failures
// here rather than by throwing, so the caller decides what a failure means. Made only
// through the makers and never changed afterwards.
class SourceAnswer {
public:
    // The list, in catalog order.
    static SourceAnswer served(QList<Achievement> achievements, bool fromDisk);
    // The source cannot serve this account or app; `error` says why, when there is a reason.
    static SourceAnswer unavailable(std::exception_ptr error = nullptr);
    // The source tried and failed with `error`.
    static SourceAnswer failed(std::exception_ptr error);

    SourceOutcome outcome() const { return m_outcome; }
    // Empty unless served.
    const QList<Achievement>& achievements() const { return m_achievements; }
    // The list was built from Steam's files on disk.
    bool fromDisk() const { return m_fromDisk; }
    const std::exception_ptr& error() const { return m_error; }

    bool isServed() const { return m_outcome == SourceOutcome::served; }

    friend bool operator==(const SourceAnswer&, const SourceAnswer&) = default;

private:
    SourceAnswer(SourceOutcome outcome, QList<Achievement> achievements, bool fromDisk, std::exception_ptr error);

    SourceOutcome m_outcome;
    QList<Achievement> m_achievements;
    bool m_fromDisk;
    std::exception_ptr m_error;
};

} // namespace kestrovin
