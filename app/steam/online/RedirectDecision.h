#pragma once

#include "app/steam/online/CommunityAnswer.h"

#include <QUrl>

#include <variant>

namespace kestrovin {

// The outcome of checking one redirect of a Community page read: follow it to an
// absolute address on the Community host, or stop with an answer.
struct RedirectFollow {
    QUrl target;
    bool operator==(const RedirectFollow&) const = default;
};
struct RedirectStop {
    CommunityAnswer answer;
    bool operator==(const RedirectStop&) const = default;
};

using RedirectDecision = std::variant<RedirectFollow, RedirectStop>;

} // namespace kestrovin
