#pragma once

namespace kestrovin::binaryKeyValues {

// How deep maps may nest before a file is refused.
constexpr int maxDepth = 64;

// The type byte in front of every entry of a binary KeyValues file.
enum Type : unsigned char {
    typeMap = 0,
    typeString = 1,
    typeInt32 = 2,
    typeFloat32 = 3,
    typePointer = 4,
    typeWideString = 5,
    typeColor = 6,
    typeUint64 = 7,
    typeEnd = 8,
    typeInt64 = 10,
};

} // namespace kestrovin::binaryKeyValues
