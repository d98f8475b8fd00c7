#pragma once

#include "engine/state/ElementBase.h"
#include "engine/state/ElementKey.h"
#include "engine/state/HolderStateError.h"
#include "engine/state/Overrides.h"
#include "engine/state/Ref.h"
#include "engine/state/Subscription.h"

#include <QtGlobal>

#include <concepts>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace kestrovin {

class FamilyBase;

// A holder declaration: ValueProvider, AsyncProvider, StreamProvider,
// NotifierProvider, or a member of a Family of one of them.
template<typename P>
concept Holder = requires(const P& holder, Container& container) {
    { holder.key() } -> std::convertible_to<ElementKey>;
    { holder.createElement(container, holder.key()) } -> std::convertible_to<std::unique_ptr<ElementBase>>;
    typename P::Element;
    typename P::Value;
};

// The root of the app's state: one element per holder, or per (family, app id), made
// on first use and kept until the container goes. Everything runs on the UI
// thread. Tests make their own container, with overrides.
//
// Propagation: when a holder's value changes, its listeners are called and its
// watchers are marked dirty; dirty holders that something watches or listens to are
// rebuilt at once, shallowest first, so a chain rebuilds in dependency order and
// each holder once per change. Dirty holders nobody observes wait for their next
// read. While a holder builds synchronously no other holder may change state
// (asserted in debug builds); listener calls and rebuilds asked for meanwhile run
// right after the outermost build.
class Container {
public:
    Container();
    explicit Container(Overrides overrides);
    ~Container();
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    template<Holder P>
    typename P::Value read(const P& holder)
    {
        auto& element = elementOf(holder);
        ensureFresh(element);
        return element.state();
    }

    template<Holder P>
    Subscription listen(const P& holder, std::function<void(const typename P::Value&)> onValue,
                        bool fireImmediately = false)
    {
        return Subscription(listenFrom(nullptr, holder, std::move(onValue), fireImmediately));
    }

    // The future of an async or stream holder: the value of its current (or next,
    // when one replaces it before it ends) build, or that build's failure.
    template<Holder P>
    auto future(const P& holder)
    {
        auto& element = elementOf(holder);
        ensureFresh(element);
        return element.future();
    }

    template<typename N>
    N& notifier(const NotifierProvider<N>& holder)
    {
        auto& element = elementOf(holder);
        ensureFresh(element);
        return element.notifier();
    }

    template<Holder P>
    void invalidate(const P& holder)
    {
        if (ElementBase* element = find(holder.key()))
            invalidateElement(*element);
    }
    void invalidateFamily(const FamilyBase& family);

    template<Holder P>
    bool exists(const P& holder) const
    {
        return find(holder.key()) != nullptr;
    }

    // ---- Used by Ref, the holder kinds and their elements. ----

    template<Holder P>
    typename P::Element& elementOf(const P& holder)
    {
        auto& element = static_cast<typename P::Element&>(
            obtain(holder.key(), [&](Container& container, const ElementKey& key) {
                return holder.createElement(container, key);
            }));
        if constexpr (requires { P::discardsWhenUnobserved; })
            element.discardWhenUnobserved = true;
        return element;
    }

    template<Holder P>
    std::shared_ptr<ListenerControl> listenFrom(BuildState* owner, const P& holder,
                                                std::function<void(const typename P::Value&)> onValue,
                                                bool fireImmediately)
    {
        auto& element = elementOf(holder);
        ensureFresh(element);
        if (fireImmediately) {
            deliver([onValue, value = element.state()] { onValue(value); });
        }
        auto listener = element.addListener(std::move(onValue));
        if (owner)
            owner->listens.push_back(listener);
        return listener;
    }

    ElementBase* find(const ElementKey& key) const;
    ElementBase& obtain(const ElementKey& key, const Overrides::Factory& create);
    // Builds the element when it never was or is dirty.
    void ensureFresh(ElementBase& element);
    void addDependency(ElementBase& dependent, ElementBase& on, bool onFuture);
    void invalidateElement(ElementBase& element);
    // Called by elements when their state, respectively their future, changed.
    void notifyChanged(ElementBase& element);
    void notifyFutureChanged(ElementBase& element);
    // Runs `call` now, or right after the outermost synchronous build.
    void deliver(std::function<void()> call);
    void assertMayChange(const ElementBase& element) const;
    // A listener of the element closed: a discarded-family member nobody observes any
    // more goes (right after the outermost build when one runs).
    void listenerClosed(ElementBase& element);
    // How many elements the container holds now.
    std::size_t elementCount() const { return m_elements.size(); }

private:
    void rebuild(ElementBase& element);
    void endBuild(ElementBase& element);
    void markDirty(ElementBase& element);
    void requestFlush();
    void flush();
    void afterBuild();
    void discardCandidate(ElementBase& element);
    void discardUnobserved();

    Overrides m_overrides;
    std::map<ElementKey, std::unique_ptr<ElementBase>> m_elements;
    std::vector<ElementBase*> m_creationOrder;
    std::map<quint64, std::vector<ElementBase*>> m_families;
    std::vector<ElementBase*> m_buildStack;
    std::vector<ElementBase*> m_dirtyQueue;
    std::deque<std::function<void()>> m_deferred;
    bool m_flushing = false;
    bool m_flushPending = false;
    bool m_disposing = false;
    bool m_discarding = false;
    ElementBase* m_rebuilding = nullptr;
    std::vector<ElementKey> m_discardCandidates;
};

// ---- Ref's templates, which need the complete Container. ----

template<typename P>
auto& Ref::dependOn(const P& holder, bool onFuture) const
{
    BuildState& build = current();
    auto& element = build.container->elementOf(holder);
    build.container->ensureFresh(element);
    build.container->addDependency(*build.element, element, onFuture);
    return element;
}

template<typename P>
typename P::Value Ref::watch(const P& holder) const
{
    return dependOn(holder, false).state();
}

template<typename P>
typename P::Value Ref::read(const P& holder) const
{
    return current().container->read(holder);
}

template<typename P>
Subscription Ref::listen(const P& holder, std::function<void(const typename P::Value&)> onValue,
                         bool fireImmediately) const
{
    if (!isCurrent())
        return {};
    return Subscription(m_build->container->listenFrom(m_build.get(), holder, std::move(onValue), fireImmediately));
}

template<typename P>
auto Ref::watchFuture(const P& holder) const
{
    return dependOn(holder, true).future();
}

template<typename N>
N& Ref::notifier(const NotifierProvider<N>& holder) const
{
    return current().container->notifier(holder);
}

template<typename P>
void Ref::invalidate(const P& holder) const
{
    if (isCurrent())
        m_build->container->invalidate(holder);
}

template<typename P>
bool Ref::exists(const P& holder) const
{
    return current().container->exists(holder);
}

} // namespace kestrovin
