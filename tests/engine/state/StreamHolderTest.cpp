/*
 * Tests for StreamProvider, whose build receives a StreamSink that pushes values into the holder
 * as an AsyncValue. The tests compare changesOnly with everyValue, and check that disposal closes
 * the sink. They also check that a rebuild closes the old sink and that the holder's future
 * resolves with a sink's first value.
 */
#include "engine/state/StreamProvider.h"

#include <gtest/gtest.h>

#include <optional>

using namespace kestrovin;

TEST(StreamHolder, ChangesOnlyDropsEqualValuesAndEveryValuePassesThem)
{
    struct Row {
        StreamEmits emits;
        QList<int> heard;
    };
    // changesOnly drops a value equal to the one before: 570, 570, 730, 730, 570 becomes 570, 730,
    // 570; everyValue passes all five.
    for (const Row& row : {Row{StreamEmits::changesOnly, {570, 730, 570}},
                           Row{StreamEmits::everyValue, {570, 570, 730, 730, 570}}}) {
        // Keeps a copy of the build's sink so the test can push values from outside.
        std::optional<StreamSink<int>> sink;
        bool stopped = false;
        StreamProvider<int> stream(row.emits, [&](Ref ref, StreamSink<int> s) {
            sink.emplace(s);
            ref.onDispose([&] { stopped = true; });
        });
        QList<int> heard;
        {
            Container container;
            container.listen(stream, [&](const AsyncValue<int>& v) {
                if (v.hasValue())
                    heard << v.value();
            });
            EXPECT_TRUE(container.read(stream).isLoading());
            for (int value : {570, 570, 730, 730, 570})
                sink->add(value);
            EXPECT_FALSE(sink->isClosed());
        }
        // Destroying the container ran the build's dispose step and closed the sink copy kept
        // outside it.
        EXPECT_TRUE(stopped);
        EXPECT_TRUE(sink->isClosed());
        sink->add(1); // after disposal: ignored
        EXPECT_EQ(heard, row.heard);
    }
}

TEST(StreamHolder, ARebuildClosesTheOldSinkAndItsFutureIsTheFirstValue)
{
    QList<StreamSink<int>> sinks;
    StreamProvider<int> stream(StreamEmits::changesOnly, [&](Ref, StreamSink<int> s) { sinks << s; });
    Container container;
    container.listen(stream, [](const AsyncValue<int>&) {});
    const QFuture<int> first = container.future(stream);
    sinks[0].add(1);
    sinks[0].add(2);
    // The future took the first value, 1, not the later 2.
    EXPECT_EQ(first.result(), 1);
    container.invalidate(stream);
    ASSERT_EQ(sinks.size(), 2);
    EXPECT_TRUE(sinks[0].isClosed());
    sinks[0].add(99);
    // The old sink's 99 is ignored; the holder keeps 2 while flagged loading, until the new sink
    // emits.
    EXPECT_EQ(container.read(stream).value(), 2);
    EXPECT_TRUE(container.read(stream).isLoading());
    sinks[1].add(3);
    EXPECT_EQ(container.read(stream).value(), 3);
    // After the rebuild, future gives the new sink's first value.
    EXPECT_EQ(container.future(stream).result(), 3);
}
