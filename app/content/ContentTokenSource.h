#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace kestrovin {

// Where the content client gets its content access token (the product server's
// session token). Both hooks are called on the UI thread.
struct ContentTokenSource {
    // The current token, minted first when there is none; none when none can be had.
    // May throw; the client then takes it as none.
    std::function<QCoro::Task<std::optional<QString>>()> obtain;
    // The server refused this token: forget it, so that the next `obtain` mints another.
    std::function<void(const QString& refused)> discard;
};

} // namespace kestrovin
