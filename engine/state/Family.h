#pragma once

#include "engine/state/ElementKey.h"

#include <utility>

namespace kestrovin {

// What every family shares: its id, which names its members in a container.
class FamilyBase {
public:
    quint64 id() const { return m_id; }

private:
    quint64 m_id = newDeclarationId();
};

// Holders of one kind kept per app id: `gameProgressProvider(570)` is the member for
// app 570, made in a container on first use and kept for the run. The arguments are
// those of the kind's FamilySpec: its build function, which also gets the app id.
//   inline const Family<AsyncProvider<GameProgress>> gameProgressProvider(
//       [](Ref ref, int appId) -> QCoro::Task<GameProgress> { ... });
template<typename P>
class Family : public FamilyBase {
public:
    template<typename... Args>
    explicit Family(Args&&... args)
        : m_spec(std::forward<Args>(args)...)
    {
    }

    P operator()(int appId) const { return P::familyMember(ElementKey{id(), appId}, m_spec, appId); }

private:
    typename P::FamilySpec m_spec;
};

} // namespace kestrovin
