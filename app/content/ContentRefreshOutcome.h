#pragma once

#include <QList>

namespace kestrovin {

// What one refresh of the content index found.
struct ContentRefreshOutcome {
    // The app ids whose curated content changed since the index known before, in a
    // stable order.
    QList<int> changed;
    // The server itself settled the index in this refresh: a readable new body, a 304
    // (or an empty 200) over a readable cached body, or a 404. False when it was not
    // reached, answered too late or wrongly, or the index came from the cache unconfirmed:
    // then an empty `changed` says nothing about whether content is up to date.
    bool indexSettled = false;

    friend bool operator==(const ContentRefreshOutcome&, const ContentRefreshOutcome&) = default;
};

} // namespace kestrovin
