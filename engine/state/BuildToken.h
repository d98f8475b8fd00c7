#pragma once

#include "engine/state/BuildState.h"

#include <memory>

namespace kestrovin {

// A liveness token: after any co_await a build can ask whether it is still the
// current build of a live holder.
class BuildToken {
public:
    BuildToken() = default;
    explicit BuildToken(std::weak_ptr<const BuildState> build)
        : m_build(std::move(build))
    {
    }
    bool isCurrent() const
    {
        const auto build = m_build.lock();
        return build && build->isCurrent();
    }

private:
    std::weak_ptr<const BuildState> m_build;
};

} // namespace kestrovin
