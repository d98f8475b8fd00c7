#pragma once

#include "engine/state/BuildState.h"

#include <exception>
#include <functional>
#include <utility>
#include <memory>

namespace kestrovin {

// Where a stream holder's build sends its values. It closes when that build is
// replaced or the holder is disposed; a source should stop once `isClosed()`.
template<typename T>
class StreamSink {
public:
    using Emit = std::function<void(BuildState&, T)>;
    using Fail = std::function<void(BuildState&, std::exception_ptr)>;

    StreamSink(std::weak_ptr<BuildState> build, Emit pass, Fail fail)
        : m_build(std::move(build))
        , m_emit(std::move(pass))
        , m_fail(std::move(fail))
    {
    }

    void add(T value) const
    {
        if (const auto build = m_build.lock(); build && build->isCurrent())
            m_emit(*build, std::move(value));
    }
    void addError(std::exception_ptr error) const
    {
        if (const auto build = m_build.lock(); build && build->isCurrent())
            m_fail(*build, std::move(error));
    }
    bool isClosed() const
    {
        const auto build = m_build.lock();
        return !build || !build->isCurrent();
    }

private:
    std::weak_ptr<BuildState> m_build;
    Emit m_emit;
    Fail m_fail;
};

} // namespace kestrovin
