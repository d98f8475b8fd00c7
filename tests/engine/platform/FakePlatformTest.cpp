/*
 * Checks two test fakes: FakeProcessList, whose table of process paths or failure the test sets
 * and reads from a worker thread, and FakeFolderWatchOpener, whose opener hands out FolderWatch
 * objects that the test makes report changes, failures and ends.
 */
#include "tests/support/FakeFolderWatchOpener.h"
#include "tests/support/FakeProcessList.h"

#include <QUnhandledException>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kestrovin;

TEST(FakeProcessList, AnswersItsTableOrItsFailureFromAnyThread)
{
    FakeProcessList list({QStringLiteral("/a"), QStringLiteral("/b")});
    // QtConcurrent wraps what a worker throws; the original is what callers care about.
    const auto look = [&list] {
        try {
            return QtConcurrent::run([&list] { return list.listProcessPaths(); }).result();
        } catch (const QUnhandledException& wrapped) {
            std::rethrow_exception(wrapped.exception());
        }
    };

    EXPECT_EQ(look(), (QStringList{QStringLiteral("/a"), QStringLiteral("/b")}));
    list.setPaths({QStringLiteral("/c")});
    EXPECT_EQ(look(), QStringList{QStringLiteral("/c")});
    // Every later look throws until the failure is cleared.
    list.setFailure(QStringLiteral("no table"));
    EXPECT_THROW(look(), std::runtime_error);
    list.setFailure(std::nullopt);
    EXPECT_EQ(look(), QStringList{QStringLiteral("/c")});
    // Four looks in all, the failing one included.
    EXPECT_EQ(list.lookCount(), 4);
}

TEST(FakeFolderWatchOpener, HandsOutWatchesThatTestsDrive)
{
    FakeFolderWatchOpener fake;
    const FolderWatchOpener open = fake.opener();
    // Queues one failure message for the next open.
    fake.failNextOpens({QStringLiteral("no inotify left")});

    try {
        open(QStringLiteral("/steam/stats"));
        FAIL() << "the first open should fail";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no inotify left");
    }
    // A failed open leaves no current watch.
    EXPECT_EQ(fake.current(), nullptr);

    // The trailing slash is kept, and the fake records folders as given.
    std::unique_ptr<FolderWatch> watch = open(QStringLiteral("/steam/stats/"));
    ASSERT_EQ(fake.current(), watch.get());
    std::vector<FolderWatchEvent> events;
    QStringList failures;
    int ends = 0;
    QObject::connect(watch.get(), &FolderWatch::changed, [&](const FolderWatchEvent& e) { events.push_back(e); });
    QObject::connect(watch.get(), &FolderWatch::failed, [&](const QString& m) { failures.append(m); });
    QObject::connect(watch.get(), &FolderWatch::ended, [&] { ++ends; });

    fake.current()->sendChange(QStringLiteral("UserGameStats_1_2.bin"));
    fake.current()->sendFailure(QStringLiteral("overflow"));
    fake.current()->sendEnd();

    ASSERT_EQ(events.size(), 1u);
    // The folder's trailing slash and the file name join without a doubled slash.
    EXPECT_EQ(events[0].path, QStringLiteral("/steam/stats/UserGameStats_1_2.bin"));
    EXPECT_EQ(events[0].fileName(), QStringLiteral("UserGameStats_1_2.bin"));
    EXPECT_EQ(failures, QStringList{QStringLiteral("overflow")});
    EXPECT_EQ(ends, 1);
    // An ended watch is not the current one, and reports nothing more.
    EXPECT_EQ(fake.current(), nullptr);
    // An ended watch is still listed, but its late change reaches no slot.
    fake.watches().constLast()->sendChange(QStringLiteral("late.bin"));
    EXPECT_EQ(events.size(), 1u);

    watch.reset();
    // The failed open counts too.
    EXPECT_EQ(fake.openCount(), 2);
    EXPECT_EQ(fake.openedFolders(), (QStringList{QStringLiteral("/steam/stats"), QStringLiteral("/steam/stats/")}));
    // Once the caller drops its watch, the fake's entry goes null, so the fake does not keep it
    // alive.
    EXPECT_TRUE(fake.watches().constLast().isNull());
}
