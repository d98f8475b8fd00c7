/*
 * A synchronous holder: each element keeps a copy of the builder and runs it on every build,
 * handing the result to StatefulElement::setState, so a value equal (by ==) to the previous one
 * wakes no watcher. familyMember turns a family's two-argument builder into an ordinary
 * ValueProvider with its own key.
 */
#pragma once

#include "engine/state/Container.h"
#include "engine/state/Declaration.h"
#include "engine/state/Family.h"
#include "engine/state/StatefulElement.h"

#include <functional>

namespace kestrovin {

// A holder of a value computed synchronously from other holders:
//   inline const ValueProvider<int> loaderStepTimeoutProvider([](Ref) { return 2000; });
// Watchers hear of a rebuild only when the new value differs (for types with ==).
template<typename T>
class ValueProvider : public Declaration<ValueProvider<T>, std::function<T(Ref)>> {
    using Base = Declaration<ValueProvider<T>, std::function<T(Ref)>>;

public:
    using Value = T;
    using Builder = std::function<T(Ref)>;

    class Element final : public StatefulElement<T> {
    public:
        Element(Container& container, const ElementKey& key, const Builder& build)
            : StatefulElement<T>(container, key)
            , m_build(build)
        {
        }
        // A builder that throws never reaches setState, so the stored state stays as it was.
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
        : Base(std::move(build))
    {
    }

    static ValueProvider familyMember(ElementKey key, const FamilySpec& spec, int appId)
    {
        // The member's int is captured by value: member 7 rebuilds by calling build(ref, 7) each
        // time.
        return ValueProvider(key, [build = spec.build, appId](Ref ref) { return build(std::move(ref), appId); });
    }

private:
    ValueProvider(ElementKey key, Builder build)
        : Base(key, std::move(build))
    {
    }
};

template<typename T>
using ValueFamily = Family<ValueProvider<T>>;

} // namespace kestrovin
