#pragma once

#include <QtGlobal>

#include <compare>
#include <optional>

namespace kestrovin {

// Names one holder in a container: the holder's declaration, plus the app id for a
// member of a family (the declaration is then the family's).
struct ElementKey {
    quint64 declaration = 0;
    std::optional<int> member;

    friend auto operator<=>(const ElementKey&, const ElementKey&) = default;
    friend bool operator==(const ElementKey&, const ElementKey&) = default;
};

// Every holder and family declaration draws its own id.
quint64 newDeclarationId();

} // namespace kestrovin
