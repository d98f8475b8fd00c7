#pragma once

#include "engine/state/ElementKey.h"

#include <memory>
#include <utility>

namespace kestrovin {

class Container;
class ElementBase;

// What every holder kind shares: the key that names it in a container and the recipe
// (its build function, or its notifier factory) its elements are made from.
// Derived::Element is constructed from (container, key, recipe).
template<typename Derived, typename Spec>
class Declaration {
public:
    const ElementKey& key() const { return m_key; }

    std::unique_ptr<ElementBase> createElement(Container& container, const ElementKey& key) const
    {
        return std::make_unique<typename Derived::Element>(container, key, m_spec);
    }

protected:
    explicit Declaration(Spec spec)
        : m_key{newDeclarationId(), {}}
        , m_spec(std::move(spec))
    {
    }
    // A family member: the family's key with the app id.
    Declaration(ElementKey key, Spec spec)
        : m_key(std::move(key))
        , m_spec(std::move(spec))
    {
    }

private:
    ElementKey m_key;
    Spec m_spec;
};

} // namespace kestrovin
