#pragma once

#include "engine/state/BuildState.h"
#include "engine/state/BuildToken.h"
#include "engine/state/Subscription.h"

#include <functional>
#include <memory>

namespace kestrovin {

class FamilyBase;
template<typename N>
class NotifierProvider;

// What a build gets: a cheap handle on that one build (take it by value; coroutine
// builds keep it across their awaits). Once the build is no longer current (the
// holder built again, or its container is gone), `watch` and `read` throw
// HolderStateError, `listen` and the invalidations do nothing, and `onDispose` runs
// its step at once. Check `isCurrent()` after each co_await before touching state.
class Ref {
public:
    Ref() = default;
    explicit Ref(std::shared_ptr<BuildState> build)
        : m_build(std::move(build))
    {
    }

    // The holder's value; this holder builds again when it changes.
    template<typename P>
    typename P::Value watch(const P& holder) const;
    // The holder's current value (a dirty holder builds first); no dependency.
    template<typename P>
    typename P::Value read(const P& holder) const;
    // Calls `onValue` for every new value of the holder (also at once for the current
    // one when asked), until this build is replaced or the subscription is closed.
    template<typename P>
    Subscription listen(const P& holder, std::function<void(const typename P::Value&)> onValue,
                        bool fireImmediately = false) const;
    // The future of an async or stream holder; this holder builds again when that
    // holder starts a new build (a new future).
    template<typename P>
    auto watchFuture(const P& holder) const;
    // The notifier object of a notifier holder, to call its methods; no dependency.
    template<typename N>
    N& notifier(const NotifierProvider<N>& holder) const;

    // Recomputes the holder at once when something watches or listens to it, else at
    // its next read. A holder that was never made is not made by this.
    template<typename P>
    void invalidate(const P& holder) const;
    // Every member of the family made so far; no member is made.
    void invalidateFamily(const FamilyBase& family) const;
    void invalidateSelf() const;
    template<typename P>
    bool exists(const P& holder) const;

    // Runs before the next build of this holder and when it is disposed.
    void onDispose(std::function<void()> step) const;

    bool isCurrent() const { return m_build && m_build->isCurrent(); }
    BuildToken token() const { return BuildToken(m_build); }
    // The container of a current build.
    Container& container() const;

private:
    BuildState& current() const;
    // The holder's element, fresh, with this build watching its value or its future.
    template<typename P>
    auto& dependOn(const P& holder, bool onFuture) const;

    std::shared_ptr<BuildState> m_build;
};

} // namespace kestrovin
