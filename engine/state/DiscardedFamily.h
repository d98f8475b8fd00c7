#pragma once

#include "engine/state/Family.h"

#include <utility>

namespace kestrovin {

// A member of a DiscardedFamily: the holder P, marked so that its container discards
// the element once nothing listens to it or watches it any more.
template<typename P>
class Discarded : public P {
public:
    static constexpr bool discardsWhenUnobserved = true;

    explicit Discarded(P holder)
        : P(std::move(holder))
    {
    }
};

// Holders kept per app id only while something listens or watches, unlike Family,
// whose members live for the run. A member is made on first use; when its last
// listener or watcher goes, the container ends its build (its onDispose steps run,
// so the images it holds go with it), fails what still awaits its future and
// forgets it. A build still running then is no longer current, so its late result is
// dropped; the next use makes a fresh member. A member only ever read (never listened
// to or watched) stays until one comes and goes.
//   inline const DiscardedFamily<AsyncProvider<QImage>> coverImageProvider(
//       [](Ref ref, int appId) -> QCoro::Task<QImage> { ... });
template<typename P>
class DiscardedFamily : public Family<P> {
public:
    using Family<P>::Family;

    Discarded<P> operator()(int appId) const { return Discarded<P>(Family<P>::operator()(appId)); }
};

} // namespace kestrovin
