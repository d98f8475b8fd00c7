#pragma once

#include <QString>

#include <stdexcept>

namespace kestrovin {

// A source found its inputs breaking a rule it relies on (no catalog, a catalog whose
// names collide, a page answer it cannot use). Unlike the Steam access errors it reports
// no failure outside the program, so the loader does not show it as one.
class SourceStateError : public std::logic_error {
public:
    explicit SourceStateError(const QString& message)
        : std::logic_error(message.toStdString())
    {
    }
};

} // namespace kestrovin
