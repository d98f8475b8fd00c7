#pragma once

#include "engine/state/Ref.h"
#include "engine/state/StatefulElement.h"

namespace kestrovin {

template<typename N>
class NotifierProvider;

// An object with methods whose state is published by `setState`. The object is made
// once per holder, so its fields survive rebuilds; `build` runs for every build and
// answers the state that build starts with.
//   class FocusedGameNotifier : public Notifier<std::optional<int>> {
//   public:
//       std::optional<int> build(Ref ref) override { ... }
//       void selectFocusedGame(int appId) { setState(appId); ... }
//   };
template<typename S>
class Notifier {
public:
    using State = S;

    virtual ~Notifier() = default;
    virtual S build(Ref ref) = 0;

    const S& state() const { return m_element->state(); }
    // Watchers and listeners hear of it at once when it differs from the current state.
    void setState(S next) { m_element->setState(std::move(next)); }

protected:
    // The Ref of the current build.
    const Ref& ref() const { return m_ref; }

private:
    template<typename N>
    friend class NotifierProvider;

    StatefulElement<S>* m_element = nullptr;
    Ref m_ref;
};

} // namespace kestrovin
