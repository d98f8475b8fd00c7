#pragma once

#include "engine/async/FailureIs.h"

#include <QString>

#include <exception>
#include <stdexcept>

namespace kestrovin {

// The loader found no list for a game although nothing outside the program failed:
// no source could serve and none reported an outside failure, and nothing is cached.
class GameDataStateError : public std::logic_error {
public:
    explicit GameDataStateError(const QString& message)
        : std::logic_error(message.toStdString())
    {
    }
};

inline bool isGameDataStateError(const std::exception_ptr& error)
{
    return failureIs<GameDataStateError>(error);
}

} // namespace kestrovin
