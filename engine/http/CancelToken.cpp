/*
 * Copies of a token share one State, so cancel() through any copy runs, once, the callbacks
 * registered through every copy.
 */
#include "engine/http/CancelToken.h"

#include <utility>
#include <vector>

namespace kestrovin {

struct CancelToken::State {
    bool cancelled = false;
    quint64 nextId = 1;
    std::vector<std::pair<quint64, std::function<void()>>> callbacks;
};

CancelToken::CancelToken()
    : m_state(std::make_shared<State>())
{
}

void CancelToken::cancel()
{
    // A repeated cancel does nothing, so no callback runs twice.
    if (m_state->cancelled)
        return;
    m_state->cancelled = true;
    // A callback may add or remove callbacks; run the list as it was.
    auto callbacks = std::exchange(m_state->callbacks, {});
    for (auto& [id, callback] : callbacks)
        callback();
}

bool CancelToken::isCancelled() const
{
    return m_state->cancelled;
}

quint64 CancelToken::onCancel(std::function<void()> callback) const
{
    const quint64 id = m_state->nextId++;
    // When the token is already cancelled, the callback runs at once and is never stored, so
    // removing its id later finds nothing.
    if (m_state->cancelled) {
        callback();
        return id;
    }
    m_state->callbacks.emplace_back(id, std::move(callback));
    return id;
}

void CancelToken::removeCallback(quint64 id) const
{
    std::erase_if(m_state->callbacks, [id](const auto& entry) { return entry.first == id; });
}

} // namespace kestrovin
