#pragma once

#include <QtGlobal>

#include <optional>

namespace kestrovin {

// Names one holder in a container: the holder's declaration, plus the app id for a
// member of a family (the declaration is then the family's).
//
// The comparisons are written out: libc++ deletes a defaulted operator<=> over a
// std::optional member, and std::map needs only operator<. Keys order by declaration,
// then a plain holder (no member) before every member of the same declaration, then
// members by app id.
struct ElementKey {
    quint64 declaration = 0;
    std::optional<int> member;

    friend bool operator==(const ElementKey& left, const ElementKey& right)
    {
        return left.declaration == right.declaration && left.member.has_value() == right.member.has_value()
            && (!left.member || *left.member == *right.member);
    }

    friend bool operator<(const ElementKey& left, const ElementKey& right)
    {
        if (left.declaration != right.declaration)
            return left.declaration < right.declaration;
        if (left.member.has_value() != right.member.has_value())
            return !left.member.has_value();
        return left.member && *left.member < *right.member;
    }
};

// Every holder and family declaration draws its own id.
quint64 newDeclarationId();

} // namespace kestrovin
