/*
 * Drives the unlock path end to end through UnlockPathRig, with the app's timers on a VirtualClock
 * while disk and loopback work run in real time. The fixture points HOME at a temporary folder and
 * fakes the standard directories and the stats-folder watcher. The test lets the rig take its
 * first view, rewrites the stats file with one more unlock and sends a change through the fake
 * watcher. It then steps virtual time around the 400 ms quiet time to pin down when the row is
 * queued.
 */
#include "app/core/AppLog.h"
#include "engine/async/ClockOverride.h"
#include "engine/async/VirtualClock.h"
#include "tests/support/FakeFolderWatchOpener.h"
#include "tests/app/follow/UnlockPathRig.h"
#include "tests/support/Await.h"
#include "tests/support/FakeStandardDirs.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

using namespace kestrovin;
using namespace kestrovin::test;
using namespace std::chrono_literals;

namespace {

// Virtual time for the app's timers, real time for the disk and the fake server.
class UnlockPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // HOME is saved before it is replaced so that TearDown can restore it for the tests that
        // follow.
        oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        rig = std::make_unique<UnlockPathRig>(home.path(), statsWatch.opener());
    }
    void TearDown() override
    {
        // The rig is destroyed before HOME is restored, so anything it does while shutting down
        // still sees the temporary home.
        rig.reset();
        qputenv("HOME", oldHome);
    }

    // Lets real work (disk, loopback) run for a while without moving virtual time.
    static void runRealWorkFor(int ms) { spinUntil([] { return false; }, ms); }

    VirtualClock clock;
    ClockOverride clockOverride{clock};
    std::shared_ptr<CapturingLogSink> log = std::make_shared<CapturingLogSink>();
    LogSinkRegistration logRegistration{log};
    FakeStandardDirs dirs;
    FakeFolderWatchOpener statsWatch;
    QTemporaryDir home;
    QByteArray oldHome;
    std::unique_ptr<UnlockPathRig> rig;
};

} // namespace

TEST_F(UnlockPathTest, AStatsFileRewrittenWithOneUnlockQueuesItAfterTheQuietTimeAndOneLoad)
{
    rig->start();
    ASSERT_TRUE(spinUntil([&] { return rig->sawFirstView(); })) << log->messages(LogLevel::debug).join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(rig->queued().isEmpty()) << "the first view only records what is unlocked";
    ASSERT_NE(statsWatch.current(), nullptr);
    EXPECT_TRUE(log->messages(LogLevel::debug).contains(QStringLiteral("[roadmap] 440 served from local files (40 achievements)")));

    rig->writeUnlocked(2);
    statsWatch.current()->sendChange(rig->statsFileName());
    // This is one millisecond short of the quiet time. The 100 ms of real work gives a load, had
    // one started early, time to reach the queue.
    clock.advance(399ms);
    runRealWorkFor(100);
    EXPECT_TRUE(rig->queued().isEmpty()) << "nothing loads before the stats folder has been quiet for 400 ms";

    // This 400th millisecond ends the quiet time. The load then runs on real time, so the test
    // spins for it rather than checking at once.
    clock.advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return !rig->queued().isEmpty(); }));
    const QList<AchievementRow> queued = rig->queued();
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued[0].apiName, QStringLiteral("ACH_1"));
    EXPECT_TRUE(queued[0].unlocked);
    EXPECT_EQ(queued[0].unlockTime, 1'700'000'001);
    EXPECT_EQ(queued[0].globalPercent, 88.0);
    EXPECT_EQ(queued[0].description, QStringLiteral("Do thing 1"));

    // The same file seen again brings nothing new.
    rig->dequeueAll();
    statsWatch.current()->sendChange(rig->statsFileName());
    clock.advance(400ms);
    runRealWorkFor(200);
    EXPECT_TRUE(rig->queued().isEmpty());
}
