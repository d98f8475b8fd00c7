/*
 * Holds one notifier object per element, made by the factory when the container first creates the
 * element and kept through rebuilds. Each build stores a fresh Ref in the notifier and publishes
 * what the notifier's build returns as the holder's state. Family members wrap the family's
 * factory with their app id.
 */
#pragma once

#include "engine/state/Container.h"
#include "engine/state/Declaration.h"
#include "engine/state/Family.h"
#include "engine/state/Notifier.h"

#include <functional>
#include <memory>

namespace kestrovin {

// The holder of one notifier object N (a Notifier<S>). Its value is N's state; the
// object itself, for calling its methods, comes from Ref::notifier or
// Container::notifier.
//   inline const NotifierProvider<SettingsNotifier> settingsProvider;
template<typename N>
class NotifierProvider : public Declaration<NotifierProvider<N>, std::function<std::unique_ptr<N>()>> {
    using Base = Declaration<NotifierProvider<N>, std::function<std::unique_ptr<N>()>>;

public:
    using State = typename N::State;
    using Value = State;
    using Factory = std::function<std::unique_ptr<N>()>;

    class Element final : public StatefulElement<State> {
    public:
        Element(Container& container, const ElementKey& key, const Factory& make)
            : StatefulElement<State>(container, key)
            , m_notifier(make())
        {
            // Gives the notifier its back-pointer before any build, so its state() and setState()
            // reach this element.
            m_notifier->m_element = this;
        }

        void performBuild(const std::shared_ptr<BuildState>& build) override
        {
            // Stored before build runs, so ref() inside the notifier's methods uses this build.
            m_notifier->m_ref = Ref(build);
            this->setState(m_notifier->build(m_notifier->m_ref));
        }

        N& notifier() { return *m_notifier; }

    private:
        std::unique_ptr<N> m_notifier;
    };

    struct FamilySpec {
        explicit FamilySpec(std::function<std::unique_ptr<N>(int)> make)
            : make(std::move(make))
        {
        }
        std::function<std::unique_ptr<N>(int)> make;
    };

    explicit NotifierProvider(Factory make = [] { return std::make_unique<N>(); })
        : Base(std::move(make))
    {
    }

    static NotifierProvider familyMember(ElementKey key, const FamilySpec& spec, int appId)
    {
        // The lambda copies the family's factory and the app id, so member 570 makes its notifier
        // with make(570).
        return NotifierProvider(key, [make = spec.make, appId] { return make(appId); });
    }

private:
    NotifierProvider(ElementKey key, Factory make)
        : Base(key, std::move(make))
    {
    }
};

template<typename N>
using NotifierFamily = Family<NotifierProvider<N>>;

} // namespace kestrovin
