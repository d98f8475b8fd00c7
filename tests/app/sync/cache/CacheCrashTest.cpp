// A writer killed at random moments must never leave a cache file that is neither the
// old nor the new snapshot. The test binary runs itself as the writer: the child test
// below only works when the parent hands it a folder through the environment.
#include "app/sync/cache/SnapshotCache.h"
#include "app/sync/cache/SnapshotFile.h"
#include "engine/channels/ChannelNames.h"
#include "engine/channels/ChannelRegistry.h"
#include "engine/channels/MethodChannel.h"
#include "tests/app/sync/cache/SnapshotFixtures.h"
#include "tests/support/Await.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <QDeadlineTimer>

#include <algorithm>
#include <cstdio>

using namespace kestrovin;

namespace {

constexpr char folderVariable[] = "KESTROVIN_CRASH_WRITER_FOLDER";
constexpr char generationVariable[] = "KESTROVIN_CRASH_WRITER_GENERATION";
const QList<int> writtenAppIds = {570, 730, 440};

// Generation `generation` of a game's snapshot: texts that compress badly, so that a
// write takes a while, and every generation different in most of its bytes.
GameSnapshot generationOf(int appId, qint64 generation)
{
    QRandomGenerator texts(quint32(appId * 100'003 + generation));
    QList<Achievement> achievements;
    achievements.reserve(600);
    for (int i = 0; i < 600; ++i) {
        const bool unlocked = (i + generation) % 3 == 0;
        QByteArray noise(96, Qt::Uninitialized);
        texts.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        achievements.append(Achievement{QStringLiteral("ACH_%1").arg(i), QStringLiteral("Title %1 of %2").arg(i).arg(appId),
                                        QString::fromLatin1(noise.toHex()), false, unlocked,
                                        unlocked ? std::optional<qint64>(generation * 10'000 + i) : std::nullopt,
                                        QStringLiteral("%1.jpg").arg(i)});
    }
    return GameSnapshot{appId, QStringLiteral("Game %1 generation %2").arg(appId).arg(generation), achievements,
                        generation, QStringLiteral("live"), QStringLiteral("76561197960287930"), std::nullopt};
}

// The standard-directories channel, naming a given folder as the support folder.
class SupportFolderChannel {
public:
    explicit SupportFolderChannel(QString folder)
    {
        const QString channel = QString::fromLatin1(channels::standardDirs);
        MethodTable table;
        table.onSync(QStringLiteral("applicationSupport"), [folder](const MethodCall&) { return QVariant(folder); });
        m_registry.registrarFor(QStringLiteral("StandardDirs"))->setMethodHandler(channel, table.handler(channel));
        ChannelRegistry::setInstance(&m_registry);
    }
    ~SupportFolderChannel() { ChannelRegistry::setInstance(nullptr); }

private:
    ChannelRegistry m_registry;
};

} // namespace

TEST(SnapshotCacheCrashWriter, WritesUntilKilled)
{
    const QString folder = qEnvironmentVariable(folderVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "the writer of the crash test; it runs only as that test's child";
    SupportFolderChannel channel(folder);
    SnapshotCache cache;
    for (qint64 generation = qEnvironmentVariableIntValue(generationVariable);; ++generation) {
        // The games are written side by side, each in its own queue.
        std::vector<QCoro::Task<>> writes;
        for (int appId : writtenAppIds)
            writes.push_back(cache.replaceSnapshot(generationOf(appId, generation), std::nullopt));
        for (QCoro::Task<>& write : writes)
            test::await(std::move(write));
        std::printf("written %lld\n", static_cast<long long>(generation));
        std::fflush(stdout);
    }
}

TEST(SnapshotCacheCrash, AKilledWriterLeavesEveryFileOldOrNew)
{
    QTemporaryDir root;
    const QString support = root.filePath(QStringLiteral("support"));
    const QString cacheFolder = QDir(support).filePath(QStringLiteral("ach_cache"));
    QDir().mkpath(root.filePath(QStringLiteral("tmp")));
    int killedMidWrite = 0;
    constexpr int rounds = 8;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(folderVariable), support);
        environment.insert(QString::fromLatin1(generationVariable), QString::number(round * 1000 + 1));
        // Whatever the killed child leaves in its temporary folders goes with ours.
        environment.insert(QStringLiteral("TMPDIR"), root.filePath(QStringLiteral("tmp")));
        QProcess writer;
        writer.setProcessEnvironment(environment);
        writer.setProgram(QCoreApplication::applicationFilePath());
        writer.setArguments({QStringLiteral("--gtest_filter=SnapshotCacheCrashWriter.WritesUntilKilled")});
        writer.setProcessChannelMode(QProcess::SeparateChannels);
        writer.start();
        ASSERT_TRUE(writer.waitForStarted(10'000));

        // Let it finish a round or two of writes, then kill it: in even rounds as soon as
        // a temporary file shows that a write is under way, in odd ones at a random moment.
        const int wanted = 1 + int(QRandomGenerator::global()->bounded(2));
        QByteArray output;
        while (output.count("written ") < wanted) {
            ASSERT_TRUE(writer.waitForReadyRead(20'000)) << output.toStdString() << writer.readAllStandardError().toStdString();
            output += writer.readAllStandardOutput();
        }
        if (round % 2 == 0) {
            QDeadlineTimer deadline(3'000);
            const auto writing = [&] {
                return std::any_of(writtenAppIds.cbegin(), writtenAppIds.cend(), [&](int appId) {
                    return QFile::exists(SnapshotCache::snapshotFile(cacheFolder, appId) + QStringLiteral(".tmp"));
                });
            };
            while (!writing() && !deadline.hasExpired()) {
            }
        } else {
            QThread::usleep(QRandomGenerator::global()->bounded(300'000u));
        }
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(10'000));

        for (int appId : writtenAppIds) {
            const QString file = SnapshotCache::snapshotFile(cacheFolder, appId);
            if (QFile::exists(file + QStringLiteral(".tmp"))) {
                ++killedMidWrite;
                QFile::remove(file + QStringLiteral(".tmp"));
            }
            const SnapshotFileRead read = readSnapshotFile(file);
            ASSERT_FALSE(read.failure) << appId;
            ASSERT_TRUE(read.snapshot) << "broken or missing: " << appId;
            EXPECT_EQ(*read.snapshot, generationOf(appId, read.snapshot->updatedAt));
        }
    }
    std::printf("[ info ] %d of %d files had a write cut off by the kill\n", killedMidWrite,
                rounds * int(writtenAppIds.size()));
}
