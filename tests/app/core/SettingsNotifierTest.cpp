/*
 * Tests SettingsNotifier, reached through Container's settingsProvider, together with the
 * SettingsStore registered in the global service locator. Each setter shows its change at once and
 * returns a task that ends true once the store has written the record, or false when the write
 * failed. With no store registered, changes stay in memory. A failed save is logged and taken back
 * unless a newer change followed, and turning crash reports off stops reporting only after false
 * is saved; FailingStore and WriteTurnStore make writes fail or wait so overlapping saves can be
 * ordered.
 */
#include "app/core/AppLog.h"
#include "app/core/CrashReportClient.h"
#include "app/core/CrashReporting.h"
#include "app/core/JsonRead.h"
#include "app/core/ServiceLocator.h"
#include "app/core/SettingsNotifier.h"
#include "app/core/SettingsStore.h"
#include "app/core/StorageError.h"
#include "engine/state/Container.h"
#include "tests/app/core/FakeCrashEndpoint.h"
#include "tests/support/FakeStandardDirs.h"
#include "tests/app/core/TestFiles.h"
#include "tests/app/core/WriteTurnStore.h"
#include "tests/support/Await.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

#include <gtest/gtest.h>

using namespace kestrovin;
using kestrovin::test::await;
using kestrovin::test::FakeStandardDirs;
using kestrovin::test::readAll;

namespace {

// Fails the writes of records whose last opened game is one of the chosen ids.
class FailingStore : public SettingsStore {
public:
    // A write throws when the record's lastOpenedAppId is in this set; a missing id counts as 0.
    QSet<int> failingIds;
    bool failAll = false;
    std::shared_ptr<QPromise<void>> gate; // when set, every write waits for it first
    QCoro::Task<> writeSettingsFile(AppSettings settings) override
    {
        // The copy of the shared pointer keeps the promise alive while it is awaited, even if gate
        // is reset meanwhile.
        if (const auto waitFor = gate) {
            QFuture<void> opened = waitFor->future();
            co_await opened;
        }
        // The failure check comes after the gate, so a held write fails or succeeds only once the
        // test finishes the promise.
        if (failAll || failingIds.contains(settings.lastOpenedAppId.value_or(0)))
            throw StorageError(QStringLiteral("disk full"));
        // Otherwise the base class writes the file as usual.
        co_await SettingsStore::writeSettingsFile(settings);
    }
};

// Wraps a QFuture in a task so the test's await helper can wait on it.
QCoro::Task<> awaitFuture(QFuture<void> future)
{
    co_await future;
}

class SettingsNotifierTest : public ::testing::Test {
protected:
    // The locator is global, so each test starts with it cleared. TearDown stops any crash
    // reporting a test started before clearing it again.
    void SetUp() override { serviceLocator().resetForTests(); }
    void TearDown() override
    {
        await(stopCrashReporting());
        serviceLocator().resetForTests();
    }

    std::shared_ptr<FailingStore> registerStore()
    {
        auto store = std::make_shared<FailingStore>();
        // Loaded before registering, so the notifier finds the store's record already read.
        await(store->loadSettings());
        serviceLocator().registerInstance<SettingsStore>(store, QStringLiteral("SettingsStore"));
        return store;
    }

    QString settingsPath() const { return dirs.file(QStringLiteral("settings.json")); }
    // Parses the file itself, so the tests check what reached disk and not only memory.
    AppSettings written() const { return settingsFromJson(json::parseObject(readAll(settingsPath()))); }

    FakeStandardDirs dirs;
};

} // namespace

TEST_F(SettingsNotifierTest, WithoutAStoreChangesAreKeptInMemoryOnly)
{
    EXPECT_EQ(registeredSettingsStore(), nullptr);
    Container container;
    EXPECT_EQ(container.read(settingsProvider), AppSettings());
    // Without a store, setThemeMode still answers true and no file is created.
    EXPECT_TRUE(await(container.notifier(settingsProvider).setThemeMode(ThemeMode::dark)));
    EXPECT_EQ(container.read(settingsProvider).themeMode, ThemeMode::dark);
    EXPECT_FALSE(QFile::exists(settingsPath()));
}

TEST_F(SettingsNotifierTest, EachSetterChangesItsFieldAtOnceAndSavesTheRecord)
{
    const auto store = registerStore();
    EXPECT_EQ(registeredSettingsStore(), store);
    Container container;
    SettingsNotifier& notifier = container.notifier(settingsProvider);

    struct Row {
        const char* name;
        std::function<QCoro::Task<bool>()> call;
        std::function<bool(const AppSettings&)> holds;
    };
    // The same reported id added twice must keep a single entry.
    const Row rows[] = {
        {"hideGuaranteed", [&] { return notifier.setHideGuaranteed(true); },
         [](const AppSettings& s) { return s.hideGuaranteed; }},
        {"libraryFilter", [&] { return notifier.setLibraryFilter(LibraryFilter::onlyCompleted); },
         [](const AppSettings& s) { return s.libraryFilter == LibraryFilter::onlyCompleted; }},
        {"themeMode", [&] { return notifier.setThemeMode(ThemeMode::light); },
         [](const AppSettings& s) { return s.themeMode == ThemeMode::light; }},
        {"lastOpenedAppId", [&] { return notifier.setLastOpenedAppId(620); },
         [](const AppSettings& s) { return s.lastOpenedAppId == 620; }},
        {"requestedAppIds", [&] { return notifier.addRequestedAppId(440); },
         [](const AppSettings& s) { return s.requestedAppIds == QList<int>{440}; }},
        {"reportedAppIds", [&] { return notifier.addReportedAppId(570); },
         [](const AppSettings& s) { return s.reportedAppIds == QList<int>{570}; }},
        {"reportedAppIds again", [&] { return notifier.addReportedAppId(570); },
         [](const AppSettings& s) { return s.reportedAppIds == QList<int>{570}; }},
        {"crashReportsEnabled", [&] { return notifier.setCrashReportsEnabled(true); },
         [](const AppSettings& s) { return s.crashReportsEnabled; }},
    };
    for (const Row& row : rows) {
        // The task is created but not yet awaited, so the check sees the change while its write is
        // still pending.
        QCoro::Task<bool> saving = row.call();
        EXPECT_TRUE(row.holds(container.read(settingsProvider))) << row.name << ": shown before the write";
        EXPECT_TRUE(await(std::move(saving))) << row.name;
        EXPECT_TRUE(row.holds(written())) << row.name;
        // After each save the store's current record and the notifier's state must agree.
        EXPECT_EQ(store->current(), container.read(settingsProvider)) << row.name;
    }
    // Every earlier change is still in the last record written.
    EXPECT_TRUE(written().hideGuaranteed);
    EXPECT_EQ(written().lastOpenedAppId, 620);
}

TEST_F(SettingsNotifierTest, SettersWriteTheWindowPlacementTheStoreHolds)
{
    const auto store = registerStore();
    Container container;
    SettingsNotifier& notifier = container.notifier(settingsProvider);
    EXPECT_EQ(container.read(settingsProvider).windowBounds, std::nullopt);

    // Window placement saves through the store alone; the notifier still holds no bounds.
    const WindowBounds moved{40, 50, 1024, 700};
    // Placement changes through the store directly. The next setter's write must keep these bounds
    // rather than write the notifier's own empty bounds.
    await(awaitFuture(store->saveSettings(copyWithSettings(store->current(),
                                                           {.windowBounds = moved, .windowMaximized = true}))));
    ASSERT_TRUE(await(notifier.setHideGuaranteed(true)));

    EXPECT_EQ(written().windowBounds, moved);
    EXPECT_TRUE(written().windowMaximized);
    EXPECT_TRUE(written().hideGuaranteed);
}

TEST_F(SettingsNotifierTest, AFailedSaveIsLoggedAndTakenBackUnlessANewerChangeFollowed)
{
    const auto store = registerStore();
    store->failingIds = {1};
    Container container;
    SettingsNotifier& notifier = container.notifier(settingsProvider);
    auto sink = std::make_shared<CapturingLogSink>();
    LogSinkRegistration capture(sink);

    // Writing id 1 fails: the answer is false, and both the shown state and the store go back to
    // the earlier value, none.
    EXPECT_FALSE(await(notifier.setLastOpenedAppId(1)));
    EXPECT_EQ(container.read(settingsProvider).lastOpenedAppId, std::nullopt);
    EXPECT_EQ(store->current().lastOpenedAppId, std::nullopt);
    const auto errors = sink->records();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].level, LogLevel::error);
    EXPECT_EQ(errors[0].message, QStringLiteral("[settings] save rejected → change taken back"));
    // The log record carries the StorageError, whose description is the text it was thrown with.
    EXPECT_EQ(describeError(errors[0].error), QStringLiteral("disk full"));

    // The failing change was replaced before its write ended: the newer one stays.
    QCoro::Task<bool> failing = notifier.setLastOpenedAppId(1);
    QCoro::Task<bool> succeeding = notifier.setLastOpenedAppId(2);
    // The first write still fails, but a newer change was made before it ended, so the shown value
    // is left to that change, which writes 2.
    EXPECT_FALSE(await(std::move(failing)));
    EXPECT_TRUE(await(std::move(succeeding)));
    EXPECT_EQ(container.read(settingsProvider).lastOpenedAppId, 2);
    EXPECT_EQ(written().lastOpenedAppId, 2);
}

TEST_F(SettingsNotifierTest, OverlappingFailedSavesGoBackToTheRecordLastWritten)
{
    const auto store = registerStore();
    Container container;
    SettingsNotifier& notifier = container.notifier(settingsProvider);
    ASSERT_TRUE(await(notifier.setLastOpenedAppId(5)));
    // The first write takes a while, as on a slow disk, so the second change is made
    // before it fails; both fail.
    store->failingIds = {1, 2};
    // The started promise holds both writes until finish, so the second change is made while the
    // first is still pending.
    store->gate = std::make_shared<QPromise<void>>();
    store->gate->start();
    auto sink = std::make_shared<CapturingLogSink>();
    LogSinkRegistration capture(sink);

    QCoro::Task<bool> first = notifier.setLastOpenedAppId(1);
    QCoro::Task<bool> second = notifier.setLastOpenedAppId(2);
    store->gate->finish();
    EXPECT_FALSE(await(std::move(first)));
    EXPECT_FALSE(await(std::move(second)));
    // Both go back to 5, the last record written, not to 1, which was shown when the second change
    // was made.
    EXPECT_EQ(container.read(settingsProvider).lastOpenedAppId, 5);
    EXPECT_EQ(store->current().lastOpenedAppId, 5);

    ASSERT_TRUE(await(notifier.setThemeMode(ThemeMode::dark)));
    EXPECT_EQ(written().lastOpenedAppId, 5) << "the next change writes no value that was never saved";
    EXPECT_EQ(written().themeMode, ThemeMode::dark);
}

TEST_F(SettingsNotifierTest, CrashReportsStopOnlyAfterFalseWasSaved)
{
    test::FakeCrashEndpoint endpoint;
    const QString dsn = endpoint.dsn();
    // Starts a real CrashReportClient aimed at the fake endpoint, with an empty task as the second
    // argument.
    const auto startReporting = [dsn] {
        await(CrashReportClient::start([dsn](CrashReportOptions& options) { configureCrashReporting(options, dsn); },
                                       []() -> QCoro::Task<> { co_return; }));
    };
    const auto store = registerStore();
    Container container;
    SettingsNotifier& notifier = container.notifier(settingsProvider);

    startReporting();
    store->failAll = true;
    // The save fails, so false is taken back and reporting keeps running.
    EXPECT_FALSE(await(notifier.setCrashReportsEnabled(false)));
    EXPECT_TRUE(CrashReportClient::isRunning()) << "a refused save keeps reporting on";
    EXPECT_TRUE(container.read(settingsProvider).crashReportsEnabled);

    store->failAll = false;
    EXPECT_TRUE(await(notifier.setCrashReportsEnabled(false)));
    EXPECT_FALSE(CrashReportClient::isRunning());
    EXPECT_FALSE(written().crashReportsEnabled);

    // Switching consent back on is saved but does not start the client.
    EXPECT_TRUE(await(notifier.setCrashReportsEnabled(true)));
    EXPECT_FALSE(CrashReportClient::isRunning()) << "turning reports on waits for the next start";
}

TEST_F(SettingsNotifierTest, OverlappingSavesLeaveTheStateTheFileAndTheAnswersInAgreement)
{
    // Change A switches "hide guaranteed" on; change B, made while A is being written,
    // chooses the light theme (and so carries A) or switches hide off again.
    struct Row {
        const char* name;
        bool bTurnsHideOff;
        QSet<int> failingTurns;
        bool answerA;
        bool answerB;
        bool hide;
        ThemeMode theme;
        QStringList errors;
    };
    const QString takenBack = QStringLiteral("[settings] save rejected → change taken back");
    const QString leftToNewer = QStringLiteral("[settings] save rejected → left to the newer change");
    // failingTurns numbers the held writes in order, 0 for A's and 1 for B's. When B's record
    // carries A's field, A answers true even though its own write failed. When B turns hide off
    // instead, A's failure is left to B and A answers false.
    const Row rows[] = {
        {"both saved", false, {}, true, true, true, ThemeMode::light, {}},
        {"A fails, B saves it", false, {0}, true, true, true, ThemeMode::light, {leftToNewer}},
        {"A saved, B fails", false, {1}, true, false, true, ThemeMode::system, {takenBack}},
        {"both fail", false, {0, 1}, false, false, false, ThemeMode::system, {leftToNewer, takenBack}},
        {"A fails, B replaces it", true, {0}, false, true, false, ThemeMode::system, {leftToNewer}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row rebuilds the locator, file and store, so no write from the previous row leaks
        // in.
        serviceLocator().resetForTests();
        QFile::remove(settingsPath());
        auto store = std::make_shared<test::WriteTurnStore>();
        await(store->loadSettings());
        serviceLocator().registerInstance<SettingsStore>(store, QStringLiteral("SettingsStore"));
        Container container;
        SettingsNotifier& notifier = container.notifier(settingsProvider);
        // This first saved record gives the failures something on disk to fall back to, and its id
        // 7 must survive every row.
        ASSERT_TRUE(await(notifier.setLastOpenedAppId(7))) << "the file holds the defaults and a game";
        store->holdFirstWrite(row.failingTurns);
        auto sink = std::make_shared<CapturingLogSink>();
        LogSinkRegistration capture(sink);

        QCoro::Task<bool> a = notifier.setHideGuaranteed(true);
        // b is created before the gate opens, so it is queued while a's write is held.
        QCoro::Task<bool> b = row.bTurnsHideOff ? notifier.setHideGuaranteed(false) : notifier.setThemeMode(ThemeMode::light);
        store->openGate();
        EXPECT_EQ(await(std::move(a)), row.answerA);
        EXPECT_EQ(await(std::move(b)), row.answerB);

        const AppSettings shown = container.read(settingsProvider);
        EXPECT_EQ(shown.hideGuaranteed, row.hide);
        EXPECT_EQ(shown.themeMode, row.theme);
        EXPECT_EQ(shown.lastOpenedAppId, 7);
        // The shown state, the file and the store's record must agree in every row.
        EXPECT_EQ(written().hideGuaranteed, row.hide);
        EXPECT_EQ(written().themeMode, row.theme);
        EXPECT_EQ(store->current().hideGuaranteed, row.hide);
        EXPECT_EQ(store->current().themeMode, row.theme);
        EXPECT_EQ(sink->messages(LogLevel::error), row.errors);
    }
}
