/*
 * Checks ElementKey ordering and equality, a declaration number with an optional member number,
 * and its use as a std::map key. Keys compare by declaration first, then a key with no member
 * before any member, then by member value.
 */
#include "engine/state/ElementKey.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

namespace kestrovin {
namespace {

struct OrderCase {
    ElementKey left;
    ElementKey right;
    bool less;
    bool equal;
};

TEST(ElementKeyTest, OrdersByDeclarationThenPlainHolderThenMember)
{
    // For one declaration a key with no member sorts before every member, even -100 and 0.
    const std::vector<OrderCase> cases = {
        { { 1, std::nullopt }, { 1, std::nullopt }, false, true },
        { { 1, 7 }, { 1, 7 }, false, true },
        { { 1, std::nullopt }, { 2, std::nullopt }, true, false },
        { { 2, std::nullopt }, { 1, std::nullopt }, false, false },
        { { 1, 900 }, { 2, -5 }, true, false },
        { { 1, std::nullopt }, { 1, -100 }, true, false },
        { { 1, -100 }, { 1, std::nullopt }, false, false },
        { { 1, 3 }, { 1, 4 }, true, false },
        { { 1, 4 }, { 1, 3 }, false, false },
        { { 1, 0 }, { 1, std::nullopt }, false, false },
    };
    for (const OrderCase& orderCase : cases) {
        // value_or(-1) prints an absent member as -1 in the trace.
        SCOPED_TRACE(testing::Message() << orderCase.left.declaration << "/" << orderCase.left.member.value_or(-1)
                                        << " vs " << orderCase.right.declaration << "/"
                                        << orderCase.right.member.value_or(-1));
        EXPECT_EQ(orderCase.left < orderCase.right, orderCase.less);
        EXPECT_EQ(orderCase.left == orderCase.right, orderCase.equal);
        EXPECT_EQ(orderCase.left != orderCase.right, !orderCase.equal);
    }
}

TEST(ElementKeyTest, KeysAMapWithOneEntryPerKey)
{
    std::map<ElementKey, int> map;
    map[ElementKey { 2, 5 }] = 1;
    map[ElementKey { 1, std::nullopt }] = 2;
    map[ElementKey { 2, std::nullopt }] = 3;
    map[ElementKey { 2, 5 }] = 4;
    map[ElementKey { 2, 0 }] = 5;

    std::vector<int> inOrder;
    for (const auto& [key, value] : map)
        inOrder.push_back(value);
    // The second {2, 5} overwrites the first, leaving four entries in key order {1}, {2}, {2, 0},
    // {2, 5}, which hold 2, 3, 5 and 4.
    EXPECT_EQ(inOrder, (std::vector<int> { 2, 3, 5, 4 }));
}

} // namespace
} // namespace kestrovin
