#pragma once

#include "engine/state/ElementKey.h"

#include <functional>
#include <map>
#include <memory>

namespace kestrovin {

class Container;
class ElementBase;

// Replacements a test container uses instead of the declared holders:
//   Container container(Overrides()
//       .add(settingsProvider, NotifierProvider<SettingsNotifier>([] { return std::make_unique<FakeSettings>(); }))
//       .addFamily(gameProgressProvider, AsyncFamily<GameProgress>([](Ref, int appId) -> QCoro::Task<GameProgress> { ... })));
// The replacement must be of the same kind and type as the holder it replaces.
class Overrides {
public:
    using Factory = std::function<std::unique_ptr<ElementBase>(Container&, const ElementKey&)>;

    template<typename P>
    Overrides& add(const P& holder, P replacement)
    {
        m_holders[holder.key()] = [replacement = std::move(replacement)](Container& container, const ElementKey& key) {
            return replacement.createElement(container, key);
        };
        return *this;
    }

    template<typename F>
    Overrides& addFamily(const F& family, F replacement)
    {
        m_families[family.id()] = [replacement = std::move(replacement)](Container& container, const ElementKey& key) {
            return replacement(*key.member).createElement(container, key);
        };
        return *this;
    }

    // The factory for `key`, or null when it is not overridden.
    const Factory* find(const ElementKey& key) const
    {
        if (const auto it = m_holders.find(key); it != m_holders.end())
            return &it->second;
        if (key.member) {
            if (const auto it = m_families.find(key.declaration); it != m_families.end())
                return &it->second;
        }
        return nullptr;
    }

private:
    std::map<ElementKey, Factory> m_holders;
    std::map<quint64, Factory> m_families;
};

} // namespace kestrovin
