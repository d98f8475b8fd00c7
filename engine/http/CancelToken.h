#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace kestrovin {

// Held by whoever may want to stop a request. Copies share one state, so the caller
// keeps a copy and hands another to the request. Used on one thread.
class CancelToken {
public:
    CancelToken();

    // Aborts every request that carries this token; later requests are not sent.
    void cancel();
    bool isCancelled() const;

    // Runs the callback once when the token is cancelled (at once when it already is).
    // The id removes it again.
    quint64 onCancel(std::function<void()> callback) const;
    void removeCallback(quint64 id) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace kestrovin
