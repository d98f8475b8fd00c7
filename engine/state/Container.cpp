/*
 * Owns every holder element by key, together with their creation order and, for family members, a
 * list per declaration. A read builds a holder through rebuild, which ends its old build, runs the
 * new one on the build stack and records what it watched, with a depth one past the deepest
 * watched holder. Invalidations and changes mark holders dirty; observed ones are queued and
 * flushed shallowest first once no build runs. Calls delivered during a build, flushes and
 * discards of unobserved holders all wait for the outermost build to finish. Ref is a build's
 * handle on this container, usable only while that build is current.
 */
#include "engine/state/Container.h"

#include "engine/state/Family.h"

#include <QtDebug>

#include <algorithm>
#include <atomic>

namespace kestrovin {

// Atomic, so declarations made on different threads get distinct ids; the first id handed out is
// 1.
quint64 newDeclarationId()
{
    static std::atomic<quint64> next{1};
    return next++;
}

Container::Container() = default;

Container::Container(Overrides overrides)
    : m_overrides(std::move(overrides))
{
}

Container::~Container()
{
    // Set first, so obtain and rebuild throw, and deliver, invalidation and discarding do nothing
    // while the builds end.
    m_disposing = true;
    // Newest first: a holder goes before the holders it was built from.
    for (auto it = m_creationOrder.rbegin(); it != m_creationOrder.rend(); ++it)
        endBuild(**it);
    // A second pass: holders are abandoned only after every build, including those of the holders
    // built from them, has ended.
    for (ElementBase* element : m_creationOrder)
        element->abandon();
    // Deferred calls are dropped unrun, then the elements themselves are destroyed.
    m_deferred.clear();
    m_elements.clear();
}

void Container::invalidateFamily(const FamilyBase& family)
{
    const auto it = m_families.find(family.id());
    if (it == m_families.end())
        return;
    // Copied, because invalidating a member can run a flush whose discards erase from this very
    // list.
    const std::vector<ElementBase*> members = it->second;
    for (ElementBase* member : members)
        invalidateElement(*member);
}

ElementBase* Container::find(const ElementKey& key) const
{
    const auto it = m_elements.find(key);
    return it == m_elements.end() ? nullptr : it->second.get();
}

ElementBase& Container::obtain(const ElementKey& key, const Overrides::Factory& create)
{
    if (ElementBase* existing = find(key))
        return *existing;
    // Only a new holder is refused; one that already exists is still handed out during disposal.
    if (m_disposing)
        throw HolderStateError("a holder was asked for while its container is being disposed");
    // An override registered for the key takes the place of the declaration's own factory.
    const Overrides::Factory* replacement = m_overrides.find(key);
    std::unique_ptr<ElementBase> made = replacement ? (*replacement)(*this, key) : create(*this, key);
    ElementBase& element = *made;
    m_elements.emplace(key, std::move(made));
    m_creationOrder.push_back(&element);
    if (key.member)
        m_families[key.declaration].push_back(&element);
    return element;
}

void Container::ensureFresh(ElementBase& element)
{
    if (!element.built || element.dirty)
        rebuild(element);
}

void Container::addDependency(ElementBase& dependent, ElementBase& on, bool onFuture)
{
    if (&dependent == &on)
        throw HolderStateError("a holder cannot watch itself");
    // A repeated watch of the same kind is ignored, while a value watch and a future watch of one
    // holder stay two dependencies.
    for (const ElementBase::Dependency& existing : dependent.dependencies) {
        if (existing.on == &on && existing.onFuture == onFuture)
            return;
    }
    dependent.dependencies.push_back({&on, onFuture});
    (onFuture ? on.futureWatchers : on.watchers).insert(&dependent);
    // Depth is one past the deepest watched holder: watching A at depth 0 and B at depth 2 gives
    // depth 3.
    dependent.depth = std::max(dependent.depth, on.depth + 1);
}

void Container::invalidateElement(ElementBase& element)
{
    // A holder never built has nothing to refresh; its first read builds it anyway.
    if (m_disposing || !element.built)
        return;
    markDirty(element);
    requestFlush();
}

void Container::notifyChanged(ElementBase& element)
{
    // All are marked before any rebuilds, so one that watches several of them
    // rebuilds once, after all of them.
    const std::set<ElementBase*> watchers = element.watchers;
    for (ElementBase* watcher : watchers) {
        watcher->inputChanged = true;
        markDirty(*watcher);
    }
    requestFlush();
}

void Container::notifyFutureChanged(ElementBase& element)
{
    const std::set<ElementBase*> watchers = element.futureWatchers;
    for (ElementBase* watcher : watchers) {
        watcher->inputChanged = true;
        markDirty(*watcher);
    }
    requestFlush();
}

void Container::deliver(std::function<void()> call)
{
    if (m_disposing)
        return;
    // Outside any build the call runs now; inside one it waits until afterBuild finds the build
    // stack empty.
    if (m_buildStack.empty())
        call();
    else
        m_deferred.push_back(std::move(call));
}

void Container::assertMayChange(const ElementBase& element) const
{
    // Debug-only check: a holder may change only while no build runs or while it is the one
    // building.
    Q_ASSERT_X(m_buildStack.empty() || m_buildStack.back() == &element, "Container",
               "a holder changed state while another holder was building");
    Q_UNUSED(element);
}

void Container::rebuild(ElementBase& element)
{
    // The holder already on the build stack means a cycle, such as A reading B while B reads A.
    if (std::find(m_buildStack.begin(), m_buildStack.end(), &element) != m_buildStack.end())
        throw HolderStateError("a holder depends on itself");
    if (m_disposing)
        throw HolderStateError("a holder was asked for while its container is being disposed");
    // Ending the old build may close listeners and discard other members, never this one.
    m_rebuilding = &element;
    endBuild(element);
    m_rebuilding = nullptr;
    auto build = std::make_shared<BuildState>();
    build->container = this;
    build->element = &element;
    element.build = build;
    element.dirty = false;
    // Depth starts over at 0 and grows again as the new build adds its dependencies.
    element.depth = 0;
    m_buildStack.push_back(&element);
    try {
        element.performBuild(build);
    } catch (...) {
        // built keeps its old value, so a holder that never once built successfully stays unbuilt
        // and ignores invalidation.
        m_buildStack.pop_back();
        element.dirty = true; // the next read tries again
        afterBuild();
        throw;
    }
    // Cleared only after a successful build, so a failed build keeps the reason for the next try.
    element.inputChanged = false;
    m_buildStack.pop_back();
    element.built = true;
    afterBuild();
}

void Container::endBuild(ElementBase& element)
{
    // Moved out first, so disposers and closing listeners see the holder with no build.
    const std::shared_ptr<BuildState> old = std::move(element.build);
    element.build.reset();
    if (!old)
        return;
    // Whatever still holds the old state, such as a running coroutine, now finds it no longer
    // current.
    old->element = nullptr;
    if (m_disposing)
        old->container = nullptr;
    for (const ElementBase::Dependency& dependency : element.dependencies) {
        (dependency.onFuture ? dependency.on->futureWatchers : dependency.on->watchers).erase(&element);
        // Each holder it watched may now be unobserved, so it is offered for discarding.
        discardCandidate(*dependency.on);
    }
    element.dependencies.clear();
    for (const auto& listen : std::exchange(old->listens, {}))
        listen->close();
    for (const auto& step : std::exchange(old->disposers, {}))
        step();
}

void Container::markDirty(ElementBase& element)
{
    if (element.dirty)
        return;
    element.dirty = true;
    // Only observed holders are queued; an unobserved dirty one rebuilds when next read through
    // ensureFresh.
    if (element.isObserved())
        m_dirtyQueue.push_back(&element);
}

void Container::requestFlush()
{
    if (m_dirtyQueue.empty())
        return;
    // Picked up later: a running flush drains the queue in its own loop, and afterBuild flushes
    // once m_flushPending is set.
    if (m_flushing || !m_buildStack.empty()) {
        m_flushPending = true;
        return;
    }
    flush();
}

void Container::flush()
{
    m_flushing = true;
    // min_element takes the first of equal depths, so holders of one depth rebuild in queue order;
    // each pick scans the whole queue.
    while (!m_dirtyQueue.empty()) {
        // Shallowest first, so a holder rebuilds after everything it watches.
        const auto next = std::min_element(m_dirtyQueue.begin(), m_dirtyQueue.end(),
                                           [](const ElementBase* a, const ElementBase* b) { return a->depth < b->depth; });
        ElementBase* element = *next;
        m_dirtyQueue.erase(next);
        // Skipped when a rebuild earlier in this loop already refreshed it or it lost its last
        // observer.
        if (!element->dirty || !element->isObserved() || m_disposing)
            continue;
        // A failing rebuild is logged and the queue goes on; the holder stays dirty for its next
        // read.
        try {
            rebuild(*element);
        } catch (const std::exception& error) {
            qWarning("holder rebuild failed: %s", error.what());
        } catch (...) {
            qWarning("holder rebuild failed");
        }
    }
    m_flushing = false;
    m_flushPending = false;
    // Discards held back while the queue drained happen now.
    discardUnobserved();
}

void Container::afterBuild()
{
    if (!m_buildStack.empty())
        return;
    // Deferred calls run in arrival order; one that queues more has them run by this same loop.
    while (!m_deferred.empty() && m_buildStack.empty()) {
        auto call = std::move(m_deferred.front());
        m_deferred.pop_front();
        call();
    }
    if (m_flushPending && !m_flushing)
        flush();
    discardUnobserved();
}

void Container::listenerClosed(ElementBase& element)
{
    discardCandidate(element);
    discardUnobserved();
}

void Container::discardCandidate(ElementBase& element)
{
    // Only holders flagged to be discarded are ever queued; whether one is really unobserved is
    // checked later, in discardUnobserved.
    if (element.discardWhenUnobserved && !m_disposing)
        m_discardCandidates.push_back(element.key());
}

void Container::discardUnobserved()
{
    // Never while a holder builds or the dirty queue drains: the element may be on
    // their stacks. The candidates wait for the end of the outermost one.
    if (m_discarding || m_flushing || !m_buildStack.empty() || m_disposing)
        return;
    // The flag stops re-entry from endBuild, whose closing listeners reach listenerClosed.
    m_discarding = true;
    while (!m_discardCandidates.empty()) {
        // Candidates may repeat or be stale; a key already gone, observed again or being rebuilt
        // is skipped.
        const ElementKey key = m_discardCandidates.back();
        m_discardCandidates.pop_back();
        const auto it = m_elements.find(key);
        if (it == m_elements.end() || it->second->isObserved() || it->second.get() == m_rebuilding)
            continue;
        ElementBase* element = it->second.get();
        // Its build ends (disposers run, its own listens close and may add candidates)
        // and whoever awaits its future hears that it is gone.
        endBuild(*element);
        element->abandon();
        std::erase(m_creationOrder, element);
        std::erase(m_dirtyQueue, element);
        if (key.member) {
            auto& members = m_families[key.declaration];
            std::erase(members, element);
        }
        m_elements.erase(it);
    }
    m_discarding = false;
}

// ---- Ref ----

void Ref::invalidateFamily(const FamilyBase& family) const
{
    // A Ref whose build is no longer current does nothing here.
    if (isCurrent())
        m_build->container->invalidateFamily(family);
}

void Ref::invalidateSelf() const
{
    if (isCurrent())
        m_build->container->invalidateElement(*m_build->element);
}

void Ref::onDispose(std::function<void()> step) const
{
    // A step registered on a stale build runs at once, so it is never lost.
    if (isCurrent())
        m_build->disposers.push_back(std::move(step));
    else
        step();
}

Container& Ref::container() const
{
    return *current().container;
}

BuildState& Ref::current() const
{
    if (!isCurrent())
        throw HolderStateError("this build of the holder is no longer current");
    return *m_build;
}

} // namespace kestrovin
