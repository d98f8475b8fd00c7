#pragma once

#include "engine/state/BuildState.h"
#include "engine/state/ElementKey.h"

#include <memory>
#include <set>
#include <vector>

namespace kestrovin {

// The container's record of one holder (or one family member): its current build,
// what that build watches and who watches it. The typed state lives in subclasses;
// Container does the bookkeeping on these fields.
class ElementBase {
public:
    ElementBase(Container& container, ElementKey key)
        : m_container(&container)
        , m_key(key)
    {
    }
    virtual ~ElementBase() = default;
    ElementBase(const ElementBase&) = delete;
    ElementBase& operator=(const ElementBase&) = delete;

    Container& container() const { return *m_container; }
    const ElementKey& key() const { return m_key; }

    // Runs one build; `build` is already the current one.
    virtual void performBuild(const std::shared_ptr<BuildState>& build) = 0;
    virtual bool hasListeners() const = 0;
    // The container is going away: fail what is still awaited.
    virtual void abandon() {}

    // Something watches or listens, so an invalidation rebuilds at once.
    bool isObserved() const { return !watchers.empty() || !futureWatchers.empty() || hasListeners(); }

    struct Dependency {
        ElementBase* on;
        bool onFuture;
    };

    bool built = false;
    // A member of a DiscardedFamily: forgotten once unobserved.
    bool discardWhenUnobserved = false;
    bool dirty = false;
    // Something the last build watched changed since it ran (not just an invalidation);
    // the next build reads it as a reload, then it is cleared.
    bool inputChanged = false;
    int depth = 0; // 1 + the deepest holder the current build watches
    std::shared_ptr<BuildState> build;
    std::vector<Dependency> dependencies;
    std::set<ElementBase*> watchers;            // their builds watch this value
    std::set<ElementBase*> futureWatchers;      // their builds watch this future

private:
    Container* m_container;
    ElementKey m_key;
};

} // namespace kestrovin
