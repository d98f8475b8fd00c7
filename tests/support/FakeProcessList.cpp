/*
 * Serves a hand-set list of process paths to ProcessList callers, with an optional failure text
 * that turns each look into an exception; one mutex guards the paths, the failure and the look
 * counter.
 */
#include "tests/support/FakeProcessList.h"

#include <stdexcept>

namespace kestrovin {

FakeProcessList::FakeProcessList(QStringList paths)
    : m_paths(std::move(paths))
{
}

QStringList FakeProcessList::listProcessPaths() const
{
    std::lock_guard lock(m_mutex);
    // Counted before the failure check, so failed looks count too.
    ++m_lookCount;
    if (m_failure)
        throw std::runtime_error(m_failure->toStdString());
    return m_paths;
}

void FakeProcessList::setPaths(QStringList paths)
{
    std::lock_guard lock(m_mutex);
    m_paths = std::move(paths);
}

void FakeProcessList::setFailure(std::optional<QString> message)
{
    std::lock_guard lock(m_mutex);
    m_failure = std::move(message);
}

int FakeProcessList::lookCount() const
{
    std::lock_guard lock(m_mutex);
    return m_lookCount;
}

} // namespace kestrovin
