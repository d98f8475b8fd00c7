#pragma once

#include <QHashFunctions>

#include <optional>

namespace kestrovin {

// Hash of an optional field: an absent value hashes apart from every present one.
template<typename T>
size_t hashOptional(const std::optional<T>& value, size_t seed)
{
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

template<typename List>
size_t hashList(const List& list, size_t seed)
{
    return qHashRange(list.begin(), list.end(), seed);
}

} // namespace kestrovin
