/*
 * Checks that scheduled microtasks run only after the current synchronous code, in the order they
 * were scheduled, with a task scheduled from inside another running after those already queued,
 * and that a throwing task does not keep the next one from running.
 */
#include "engine/async/Microtasks.h"
#include "tests/support/Await.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace kestrovin;

TEST(Microtasks, RunAfterTheCurrentWorkInOrderWithNestedOnesLast)
{
    QStringList ran;
    scheduleMicrotask([&] {
        ran << QStringLiteral("a");
        scheduleMicrotask([&] { ran << QStringLiteral("nested"); });
    });
    scheduleMicrotask([&] { ran << QStringLiteral("b"); });
    ran << QStringLiteral("sync");
    EXPECT_EQ(ran, QStringList{"sync"});
    EXPECT_TRUE(test::spinUntil([&] { return ran.size() == 4; }));
    EXPECT_EQ(ran, (QStringList{"sync", "a", "b", "nested"}));
}

TEST(Microtasks, AFailingTaskDoesNotStopTheOthers)
{
    QStringList ran;
    scheduleMicrotask([] { throw std::runtime_error("boom"); });
    scheduleMicrotask([&] { ran << QStringLiteral("after"); });
    EXPECT_TRUE(test::spinUntil([&] { return !ran.isEmpty(); }));
}
