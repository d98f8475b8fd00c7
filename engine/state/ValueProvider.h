#pragma once

#include "engine/state/Container.h"
#include "engine/state/Family.h"
#include "engine/state/StatefulElement.h"

#include <functional>

namespace kestrovin {

// A holder of a value computed synchronously from other holders:
//   inline const ValueProvider<int> loaderStepTimeoutProvider([](Ref) { return 2000; });
// Watchers hear of a rebuild only when the new value differs (for types with ==).
template<typename T>
class ValueProvider {
public:
    using Value = T;
    using Builder = std::function<T(Ref)>;

    class Element final : public StatefulElement<T> {
    public:
        Element(Container& container, const ElementKey& key, Builder build)
            : StatefulElement<T>(container, key)
            , m_build(std::move(build))
        {
        }
        void performBuild(const std::shared_ptr<BuildState>& build) override { this->setState(m_build(Ref(build))); }

    private:
        Builder m_build;
    };

    struct FamilySpec {
        explicit FamilySpec(std::function<T(Ref, int)> build)
            : build(std::move(build))
        {
        }
        std::function<T(Ref, int)> build;
    };

    explicit ValueProvider(Builder build)
        : m_key{newDeclarationId(), {}}
        , m_build(std::move(build))
    {
    }

    static ValueProvider familyMember(ElementKey key, const FamilySpec& spec, int appId)
    {
        return ValueProvider(key, [build = spec.build, appId](Ref ref) { return build(std::move(ref), appId); });
    }

    const ElementKey& key() const { return m_key; }
    std::unique_ptr<ElementBase> createElement(Container& container, const ElementKey& key) const
    {
        return std::make_unique<Element>(container, key, m_build);
    }

private:
    ValueProvider(ElementKey key, Builder build)
        : m_key(key)
        , m_build(std::move(build))
    {
    }

    ElementKey m_key;
    Builder m_build;
};

template<typename T>
using ValueFamily = Family<ValueProvider<T>>;

} // namespace kestrovin
