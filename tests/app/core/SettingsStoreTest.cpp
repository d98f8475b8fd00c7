/*
 * Tests the settings record's JSON form and SettingsStore, which loads settings.json from the
 * support folder and saves records through queued writes. A load falls back to defaults on any
 * unusable file, keeping only the crash-report consent it can still read. The next save moves the
 * bad file aside as settings.json.bad before writing. Saves change current at once and are written
 * in call order; a failed save rolls back only when no newer change followed, and each save writes
 * its own field group over the record last written. Test subclasses fail chosen writes, and the
 * last cases run the store as another user against a file it may not read.
 */
#include "app/core/AppLog.h"
#include "app/core/JsonRead.h"
#include "app/core/SettingsStore.h"
#include "app/core/StorageError.h"
#include "engine/async/SharedFuture.h"
#include "tests/support/FakeStandardDirs.h"
#include "tests/app/core/TestFiles.h"
#include "tests/app/core/WriteTurnStore.h"
#include "tests/support/Await.h"
#include "tests/support/ChildTestRun.h"
#include "tests/support/OtherUserChild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <functional>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrovin;
using kestrovin::test::await;
using kestrovin::test::FakeStandardDirs;
using kestrovin::test::inodeOf;
using kestrovin::test::readAll;
using kestrovin::test::writeRaw;

namespace {

// Turns a save's QFuture into a task for await. A failed save rethrows its StorageError here,
// which the EXPECT_THROW cases rely on.
QCoro::Task<> saved(QFuture<void> future)
{
    co_await future;
}

// A default record differing only in lastOpenedAppId, so saves can be told apart by that id.
AppSettings changed(int lastOpened)
{
    return copyWithSettings(AppSettings(), {.lastOpenedAppId = lastOpened});
}

// What a load of a file that could not be used gives.
AppSettings unusableFileDefaults()
{
    // Every unusable file in these tests loads as the defaults with crashReportsEnabled false,
    // while a missing file keeps the default true.
    return copyWithSettings(AppSettings(), {.crashReportsEnabled = false});
}

// The environment variable through which the parent passes its prepared folder to the child run.
const char* const otherUserSupportFolder = "KESTROVIN_SETTINGS_OTHER_USER_FOLDER";

} // namespace

TEST(AppSettingsJson, ReadingFollowsTheTable)
{
    struct Row {
        const char* json;
        std::optional<AppSettings> expected; // none: a reading error
    };
    const AppSettings defaults;
    // Reading is lenient where a value can be ignored and strict where it cannot. Nulls, unknown
    // enum names and non-string enums give defaults, and id lists drop duplicates and truncate
    // fractions (5,5,7.9 → 5,7; 620.5 → 620). A wrong type for a boolean, id, id list or bounds,
    // or an id out of range, throws.
    const Row rows[] = {
        {"{}", defaults},
        {R"({"hideGuaranteed":null,"lastOpenedAppId":null,"windowBounds":null,"crashReportsEnabled":null})", defaults},
        {R"({"libraryFilter":"nothing","themeMode":"Dark"})", defaults},
        {R"({"libraryFilter":3,"themeMode":true})", defaults},
        {R"({"libraryFilter":"onlyCompleted","themeMode":"dark"})",
         copyWithSettings(defaults, {.libraryFilter = LibraryFilter::onlyCompleted, .themeMode = ThemeMode::dark})},
        {R"({"requestedAppIds":[5,5,7.9],"reportedAppIds":[-1]})",
         copyWithSettings(defaults, {.requestedAppIds = QList<int>{5, 7}, .reportedAppIds = QList<int>{-1}})},
        {R"({"lastOpenedAppId":620.5,"crashReportsEnabled":false,"windowMaximized":true})",
         copyWithSettings(defaults, {.lastOpenedAppId = 620, .windowMaximized = true, .crashReportsEnabled = false})},
        {R"({"hideGuaranteed":"yes"})", std::nullopt},
        {R"({"requestedAppIds":[1,"2"]})", std::nullopt},
        {R"({"requestedAppIds":{}})", std::nullopt},
        {R"({"lastOpenedAppId":"620"})", std::nullopt},
        {R"({"lastOpenedAppId":1e300})", std::nullopt},
        {R"({"windowBounds":[1,2]})", std::nullopt},
        {R"({"crashReportsEnabled":0})", std::nullopt},
    };
    for (const Row& row : rows) {
        const QJsonObject object = json::parseObject(row.json);
        if (row.expected)
            EXPECT_EQ(settingsFromJson(object), *row.expected) << row.json;
        else
            EXPECT_THROW(settingsFromJson(object), JsonFormatError) << row.json;
    }
    // Inside a bounds object the fields are looser: a non-number or missing coordinate becomes NaN
    // instead of failing the whole read.
    const AppSettings bounds = settingsFromJson(json::parseObject(R"({"windowBounds":{"x":1,"y":"2","width":3}})"));
    ASSERT_TRUE(bounds.windowBounds);
    EXPECT_EQ(bounds.windowBounds->x, 1);
    EXPECT_TRUE(std::isnan(bounds.windowBounds->y));
    EXPECT_TRUE(std::isnan(bounds.windowBounds->height));
}

TEST(AppSettingsJson, AllNineKeysAreWrittenInOrder)
{
    // All nine keys are written even when they hold defaults, with null for an absent id or
    // bounds, in the fixed order these comparisons pin down.
    EXPECT_EQ(settingsToJson(AppSettings()).toCompactJson(),
              R"({"hideGuaranteed":false,"libraryFilter":"all","themeMode":"system","lastOpenedAppId":null,)"
              R"("requestedAppIds":[],"reportedAppIds":[],"windowBounds":null,"windowMaximized":false,"crashReportsEnabled":true})");
    // Aggregate initialization follows the field order written out below; requestedAppIds 7,5
    // stays in its given, unsorted order.
    const AppSettings full{true, LibraryFilter::hideCompleted, ThemeMode::light, 440, {7, 5}, {9},
                           WindowBounds{10.5, 20, 1280, 800}, true, false};
    const QByteArray written = settingsToJson(full).toCompactJson();
    EXPECT_EQ(written, R"({"hideGuaranteed":true,"libraryFilter":"hideCompleted","themeMode":"light","lastOpenedAppId":440,)"
                      R"("requestedAppIds":[7,5],"reportedAppIds":[9],"windowBounds":{"x":10.5,"y":20,"width":1280,"height":800},)"
                      R"("windowMaximized":true,"crashReportsEnabled":false})");
    EXPECT_EQ(settingsFromJson(json::parseObject(written)), full);
    // withAppId appends an id only if it is not already present, keeping the existing order.
    EXPECT_EQ(withAppId({5, 7}, 5), (QList<int>{5, 7}));
    EXPECT_EQ(withAppId({5, 7}, 9), (QList<int>{5, 7, 9}));
}

TEST(SettingsStore, LoadFallsBackToDefaultsAndKeepsABadFile)
{
    struct Row {
        QByteArray content; // empty: no file
        bool keptAsBad;
        bool crashReportsEnabled; // the one field a damaged file can still turn off
    };
    // A load never fails on a bad file: it gives defaults, and the first save renames the file to
    // .bad. A JSON object keeps its consent, here the default since it names none, while text that
    // is not an object or not UTF-8 turns consent off.
    const Row rows[] = {
        {{}, false, true},
        {"not json", true, false},
        {"[1,2]", true, false},
        {R"({"hideGuaranteed":"yes","themeMode":"dark"})", true, true},
        {"{\"themeMode\":\"\xff\"}", true, false},
    };
    for (const Row& row : rows) {
        FakeStandardDirs dirs;
        const QString path = dirs.file(QStringLiteral("settings.json"));
        if (!row.content.isEmpty())
            writeRaw(path, row.content);
        SettingsStore store;
        EXPECT_EQ(await(store.loadSettings()), copyWithSettings(AppSettings(), {.crashReportsEnabled = row.crashReportsEnabled}))
            << row.content.constData();
        EXPECT_EQ(readAll(path), row.content); // the file is not touched by a load

        auto sink = std::make_shared<CapturingLogSink>();
        LogSinkRegistration capture(sink);
        // Two saves: the second must not replace the .bad file made by the first, and exactly one
        // warning is logged in all.
        await(saved(store.saveSettings(changed(1))));
        await(saved(store.saveSettings(changed(2))));
        EXPECT_EQ(readAll(path + QStringLiteral(".bad")), row.keptAsBad ? row.content : QByteArray());
        EXPECT_EQ(sink->messages(LogLevel::warning).size(), row.keptAsBad ? 1 : 0) << row.content.constData();
        EXPECT_EQ(settingsFromJson(json::parseObject(readAll(path))), changed(2));
    }
}

TEST(SettingsStore, ADamagedFileKeepsItsCrashReportConsentAndTheNextSaveWritesIt)
{
    struct Row {
        QByteArray content;
        bool crashReportsEnabled;
    };
    // The consent is read even when the rest fails to read. false, the string "false" and 0 turn
    // it off, true, null or absence keep it on, and text that is not a JSON object turns it off.
    const Row rows[] = {
        {R"({"crashReportsEnabled":false,"hideGuaranteed":"no"})", false},
        {R"({"hideGuaranteed":"no","crashReportsEnabled":true})", true},
        {R"({"hideGuaranteed":"no"})", true}, // never chosen: the default
        {R"({"hideGuaranteed":"no","crashReportsEnabled":null})", true},
        {R"({"crashReportsEnabled":"false","hideGuaranteed":"no"})", false},
        {R"({"crashReportsEnabled":0})", false},
        {R"({"crashReportsEnabled":false,"hideGuar)", false}, // cut off: not JSON
        {R"([{"crashReportsEnabled":true}])", false},
    };
    for (const Row& row : rows) {
        FakeStandardDirs dirs;
        const QString path = dirs.file(QStringLiteral("settings.json"));
        writeRaw(path, row.content);
        SettingsStore store;
        const AppSettings loaded = await(store.loadSettings());
        EXPECT_EQ(loaded, copyWithSettings(AppSettings(), {.crashReportsEnabled = row.crashReportsEnabled}))
            << row.content.constData();
        EXPECT_EQ(store.current(), loaded);

        // Any later change keeps the consent as read; only the user's own switch turns it on.
        await(saved(store.saveSettings(copyWithSettings(store.current(), {.themeMode = ThemeMode::dark}))));
        const AppSettings written = settingsFromJson(json::parseObject(readAll(path)));
        EXPECT_EQ(written.crashReportsEnabled, row.crashReportsEnabled) << row.content.constData();
        EXPECT_EQ(written.themeMode, ThemeMode::dark);
        // The damaged file survives as .bad after the first save, byte for byte.
        EXPECT_EQ(readAll(path + QStringLiteral(".bad")), row.content);
    }
}

TEST(SettingsStore, LoadReadsTheFileAndAnUnusableFolderFails)
{
    {
        FakeStandardDirs dirs;
        writeRaw(dirs.file(QStringLiteral("settings.json")), R"({"themeMode":"dark","crashReportsEnabled":false})");
        SettingsStore store;
        const AppSettings loaded = await(store.loadSettings());
        EXPECT_EQ(loaded.themeMode, ThemeMode::dark);
        EXPECT_FALSE(loaded.crashReportsEnabled);
        EXPECT_EQ(store.current(), loaded);
    }
    FakeStandardDirs blocked;
    // With the folder blocked, load and save both throw StorageError instead of falling back to
    // defaults.
    blocked.blockFolderWithFile();
    SettingsStore store;
    EXPECT_THROW(await(store.loadSettings()), StorageError);
    EXPECT_THROW(await(saved(store.saveSettings(changed(1)))), StorageError);
}

TEST(SettingsStore, QuickChangesAreWrittenInOrder)
{
    FakeStandardDirs dirs;
    SettingsStore store;
    await(store.loadSettings());
    // Both saves are queued before either write runs. current already holds the later one, and the
    // file ends with that record, written last.
    const QFuture<void> first = store.saveSettings(changed(1));
    const QFuture<void> second = store.saveSettings(changed(2));
    EXPECT_EQ(store.current(), changed(2)); // current before any write
    await(saved(second));
    EXPECT_TRUE(first.isFinished());
    EXPECT_EQ(readAll(dirs.file(QStringLiteral("settings.json"))), settingsToJson(changed(2)).toCompactJson());
    // Writes go through settings.json.tmp, which must be gone once every save has ended.
    EXPECT_FALSE(QFile::exists(dirs.file(QStringLiteral("settings.json.tmp"))));
}

namespace {

// Fails the writes of chosen records, as a full disk would.
class StoreFailingSomeWrites : public SettingsStore {
public:
    // The same id-based failure as in the notifier tests, without a gate.
    QSet<int> failingIds;
    QCoro::Task<> writeSettingsFile(AppSettings settings) override
    {
        if (failingIds.contains(settings.lastOpenedAppId.value_or(0)))
            throw StorageError(QStringLiteral("disk full"));
        co_await SettingsStore::writeSettingsFile(settings);
    }
};

} // namespace

TEST(SettingsStore, AFailedSaveRollsBackOnlyAnUnchangedRecordToTheLastOneWritten)
{
    FakeStandardDirs dirs;
    const QString path = dirs.file(QStringLiteral("settings.json"));
    StoreFailingSomeWrites store;
    store.failingIds = {2, 3, 4};
    await(store.loadSettings());
    await(saved(store.saveSettings(changed(1))));

    // Two failures in a row: back to the last record written, never to changed(2).
    const QFuture<void> failing = store.saveSettings(changed(2));
    const QFuture<void> alsoFailing = store.saveSettings(changed(3));
    EXPECT_THROW(await(saved(failing)), StorageError);
    EXPECT_THROW(await(saved(alsoFailing)), StorageError);
    // The second failure rolls back to changed(1), the last record written, not to changed(2),
    // which was current when that save was made.
    EXPECT_EQ(store.current(), changed(1));
    EXPECT_EQ(readAll(path), settingsToJson(changed(1)).toCompactJson());

    // A failure followed by a success: the newer change stays and is written.
    const QFuture<void> fails = store.saveSettings(changed(4));
    const QFuture<void> succeeds = store.saveSettings(changed(5));
    // fails throws, but succeeds was made after it, so current stays changed(5) and that record
    // reaches the file.
    EXPECT_THROW(await(saved(fails)), StorageError);
    await(saved(succeeds));
    EXPECT_EQ(store.current(), changed(5));
    EXPECT_EQ(readAll(path), settingsToJson(changed(5)).toCompactJson());

    // A real write failure (a folder in the way of the temporary file) is raised too.
    QDir().mkpath(path + QStringLiteral(".tmp"));
    EXPECT_THROW(await(saved(store.saveSettings(changed(6)))), StorageError);
    // A failed write after earlier successes leaves both memory and file at the last written
    // record.
    EXPECT_EQ(store.current(), changed(5));
    EXPECT_EQ(readAll(path), settingsToJson(changed(5)).toCompactJson());
}

TEST(SettingsStore, ASettingsFileThatIsNoRegularFileCountsAsUnreadable)
{
    // A named pipe without a writer would block the read for good; the others are never
    // settings either. Each loads as an unreadable file does: the defaults, with the
    // crash-report consent off.
    struct Row {
        const char* what;
        std::function<void(const QString& path, const QString& folder)> make;
    };
    // Creates a pipe with mode 0600; the lambda returns void, so ASSERT_EQ can be used inside it.
    const auto makeFifo = [](const QString& at) { ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0600), 0); };
    const Row rows[] = {
        {"a named pipe", [&](const QString& path, const QString&) { makeFifo(path); }},
        {"a link to a named pipe",
         [&](const QString& path, const QString& folder) {
             makeFifo(folder + QStringLiteral("/pipe"));
             ASSERT_TRUE(QFile::link(folder + QStringLiteral("/pipe"), path));
         }},
        {"a folder", [](const QString& path, const QString&) { ASSERT_TRUE(QDir().mkpath(path)); }},
        {"a link to a device",
         [](const QString& path, const QString&) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), path)); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FakeStandardDirs dirs;
        const QString path = dirs.file(QStringLiteral("settings.json"));
        ASSERT_TRUE(QDir().mkpath(dirs.supportPath()));
        row.make(path, dirs.supportPath());
        SettingsStore store;
        // shareTask gives a QFuture the test can poll, so a load stuck on the pipe cannot block
        // the test itself.
        QFuture<AppSettings> loading = shareTask(store.loadSettings());
        // spinUntil returns whether the condition came true, so a stuck load fails the row instead
        // of hanging it.
        const bool loaded = kestrovin::test::spinUntil([&] { return loading.isFinished(); });
        if (!loaded) {
            // Lets a reader stuck on the pipe go, so that the pooled worker ends.
            const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
            kestrovin::test::spinUntil([&] { return loading.isFinished(); });
        }
        ASSERT_TRUE(loaded) << "the load never ended";
        // Every non-regular file loads like an unreadable one: defaults with consent off.
        EXPECT_EQ(loading.result(), copyWithSettings(AppSettings(), {.crashReportsEnabled = false}));
        EXPECT_FALSE(QFileInfo(path).isFile()) << "a load leaves the file alone";
    }
}

TEST(SettingsStore, ASaveWritesItsOwnFieldsOverTheRecordLastWritten)
{
    // A preferences change (hide guaranteed) and a placement change, the second made while
    // the first is being written. Each write holds its own fields and, for the others,
    // what reached the file before it: a change whose write failed is written by no other.
    struct Row {
        const char* name;
        bool placementFirst;
        QSet<int> failingTurns;
        bool hideKept;
        bool placementKept;
    };
    // A field is kept only when its own write succeeded, whatever order the two changes were made
    // in.
    const Row rows[] = {
        {"both saved", false, {}, true, true},
        {"preferences fail, placement follows", false, {0}, false, true},
        {"placement fails, preferences follow", true, {0}, true, false},
        {"placement saved, preferences fail", true, {1}, false, true},
        {"both fail", false, {0, 1}, false, false},
    };
    const WindowBounds moved{40, 50, 1024, 700};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeStandardDirs dirs;
        test::WriteTurnStore store;
        await(store.loadSettings());
        // Each record is built from current, so it also carries the other pending change, but the
        // call names only the group it owns.
        const auto hide = [&] {
            return store.saveSettings(copyWithSettings(store.current(), {.hideGuaranteed = true}),
                                      SettingsStore::Fields::preferences);
        };
        const auto place = [&] {
            return store.saveSettings(copyWithSettings(store.current(), {.windowBounds = moved, .windowMaximized = true}),
                                      SettingsStore::Fields::windowPlacement);
        };
        store.holdFirstWrite(row.failingTurns);
        const QFuture<void> first = row.placementFirst ? place() : hide();
        const QFuture<void> second = row.placementFirst ? hide() : place();
        // Before the gate opens, current shows both changes in either order.
        EXPECT_TRUE(store.current().hideGuaranteed);
        EXPECT_EQ(store.current().windowBounds, moved);
        store.openGate();
        EXPECT_TRUE(kestrovin::test::spinUntil([&] { return first.isFinished() && second.isFinished(); }));

        // The defaults are the starting point because the store had no file; each field is set
        // only if its own write went through.
        AppSettings expected;
        if (row.hideKept)
            expected.hideGuaranteed = true;
        if (row.placementKept) {
            expected.windowBounds = moved;
            expected.windowMaximized = true;
        }
        EXPECT_EQ(store.current(), expected);
        EXPECT_EQ(store.lastWritten(), expected);
        const QString path = dirs.file(QStringLiteral("settings.json"));
        // With both writes failed nothing reached disk, since this store had no file to begin
        // with.
        if (row.failingTurns.size() < 2) {
            EXPECT_EQ(settingsFromJson(json::parseObject(readAll(path))), expected);
        } else {
            EXPECT_FALSE(QFile::exists(path)) << "nothing was ever written";
        }
    }
}

TEST(SettingsStore, WhenSavesEndedWaitsForEverySaveQueuedSoFar)
{
    FakeStandardDirs dirs;
    test::WriteTurnStore store;
    await(store.loadSettings());
    // whenSavesEnded covers the saves queued at the time of the call; with none queued it is
    // already finished.
    EXPECT_TRUE(store.whenSavesEnded().isFinished()) << "nothing queued";
    store.holdFirstWrite({0});
    const QFuture<void> failing = store.saveSettings(changed(1));
    const QFuture<void> saving = store.saveSettings(changed(2));
    const QFuture<void> ended = store.whenSavesEnded();
    // Even after pending events run, the wait stays open while the gate holds the first write.
    kestrovin::test::drainEvents();
    EXPECT_FALSE(ended.isFinished());
    store.openGate();
    EXPECT_TRUE(kestrovin::test::spinUntil([&] { return ended.isFinished(); }));
    EXPECT_TRUE(failing.isFinished());
    EXPECT_TRUE(saving.isFinished()) << "ended after the last save queued before it";
    EXPECT_FALSE(ended.isCanceled()) << "a failed save does not fail the wait";
    // lastWritten is changed(2): the failed write of changed(1) never counted as written.
    EXPECT_EQ(store.lastWritten(), changed(2));
}

TEST(SettingsStore, AFileLargerThanAnyRealOneIsMovedAsideUnread)
{
    // Valid settings padded with spaces to the size given, or a sparse file of zeros
    // (300 MB on paper, nothing on disk).
    struct Row {
        const char* what;
        qint64 size;
        bool sparse;
        bool read;
    };
    // settingsFileSizeLimit is the largest size still read. One byte more and the file is moved
    // aside without being read.
    const qint64 limit = SettingsStore::settingsFileSizeLimit;
    const Row rows[] = {
        {"at the limit", limit, false, true},
        {"one byte over", limit + 1, false, false},
        {"300 MB", 300'000'000, true, false},
    };
    const QByteArray settings = R"({"themeMode":"dark","crashReportsEnabled":true})";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FakeStandardDirs dirs;
        const QString path = dirs.file(QStringLiteral("settings.json"));
        if (row.sparse) {
            ASSERT_TRUE(writeRaw(path, {}));
            ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), off_t(row.size)), 0);
        } else {
            // Padding with spaces keeps the JSON valid, so size alone decides whether the file is
            // read.
            ASSERT_TRUE(writeRaw(path, settings + QByteArray(row.size - settings.size(), ' ')));
        }
        // The inode is recorded so the test can show that .bad is this same file renamed, not a
        // copy.
        const std::optional<ino_t> inode = inodeOf(path);
        auto sink = std::make_shared<CapturingLogSink>();
        LogSinkRegistration capture(sink);
        SettingsStore store;
        const AppSettings loaded = await(store.loadSettings());
        // A file that is read gives its dark theme with the default consent; an oversize one gives
        // unusableFileDefaults.
        EXPECT_EQ(loaded, row.read ? copyWithSettings(AppSettings(), {.themeMode = ThemeMode::dark}) : unusableFileDefaults());
        EXPECT_EQ(QFileInfo(path).size(), row.size) << "a load leaves the file alone";

        await(saved(store.saveSettings(changed(1))));
        await(saved(store.saveSettings(changed(2))));
        EXPECT_EQ(settingsFromJson(json::parseObject(readAll(path))), changed(2));
        const QString bad = path + QStringLiteral(".bad");
        if (row.read) {
            EXPECT_FALSE(QFile::exists(bad));
            EXPECT_TRUE(sink->messages(LogLevel::warning).isEmpty());
            // A file that was read is never moved aside and gives no warning.
            continue;
        }
        // The very file, moved: its bytes are kept whole without being read or copied.
        EXPECT_EQ(inodeOf(bad), inode);
        EXPECT_EQ(QFileInfo(bad).size(), row.size);
        ASSERT_EQ(sink->messages(LogLevel::warning).size(), 1);
        // The warning states the limit through %1, so the expected text is built from limit rather
        // than a fixed number.
        EXPECT_EQ(sink->messages(LogLevel::warning)[0],
                  QStringLiteral("[settings] settings.json could not be read (larger than %1 bytes); moved it aside "
                                 "as settings.json.bad")
                      .arg(limit));
    }
}

TEST(SettingsStore, AFileThatCannotBeMovedAsideIsNeverWrittenOver)
{
    // A folder of that name where the file would go: the rename fails, so the session's
    // settings live in memory only. Each save answers (the change is in force), nothing
    // is written, and that is said once.
    const QByteArray damaged = R"({"themeMode":"dark","hideGuaranteed":"yes"})";
    FakeStandardDirs dirs;
    const QString path = dirs.file(QStringLiteral("settings.json"));
    ASSERT_TRUE(writeRaw(path, damaged));
    const QString bad = path + QStringLiteral(".bad");
    // Writing a file inside .bad makes .bad a folder, so renaming settings.json onto it fails.
    ASSERT_TRUE(writeRaw(bad + QStringLiteral("/kept.txt"), "an earlier folder"));
    auto sink = std::make_shared<CapturingLogSink>();
    LogSinkRegistration capture(sink);
    SettingsStore store;
    const AppSettings loaded = await(store.loadSettings());
    EXPECT_EQ(loaded, AppSettings()) << "the defaults (the consent stands: the file does not name it)";

    // Three preference saves and one placement save: each must answer and change current, yet none
    // touches the file or leaves a .tmp behind.
    for (int id = 1; id <= 3; ++id) {
        await(saved(store.saveSettings(changed(id), SettingsStore::Fields::preferences)));
        EXPECT_EQ(store.current(), changed(id));
    }
    await(saved(store.saveSettings(copyWithSettings(store.current(), {.windowBounds = WindowBounds{1, 2, 800, 600}}),
                                   SettingsStore::Fields::windowPlacement)));
    EXPECT_EQ(store.current().windowBounds, (WindowBounds{1, 2, 800, 600}));
    EXPECT_EQ(readAll(path), damaged) << "written over";
    EXPECT_EQ(readAll(bad + QStringLiteral("/kept.txt")), "an earlier folder");
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));
    EXPECT_EQ(store.lastWritten(), loaded) << "nothing reached the file";
    const QStringList warnings = sink->messages(LogLevel::warning);
    // One warning for the whole session, not one per save; if more appear, all are printed joined.
    ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("kept in memory only"))) << warnings[0].toStdString();
    EXPECT_TRUE(sink->messages(LogLevel::error).isEmpty());
}

// The child side of the case below: runs only in a program started by it, as a user that
// may not read the settings file in its own folder.
TEST(SettingsStoreChild, LoadsAndSavesBesideAFileItMayNotRead)
{
    const QString folder = qEnvironmentVariable(otherUserSupportFolder);
    // Skips unless started by runAsOtherUser with the folder variable set.
    if (folder.isEmpty() || !test::inOtherUserChild())
        GTEST_SKIP() << "runs only in a child program";
    // Started as root, the child first becomes the other test user so that the file's missing
    // permissions apply to it.
    if (::geteuid() == 0) {
        ASSERT_TRUE(test::becomeOtherUser()) << std::strerror(errno);
    }
    FakeStandardDirs dirs;
    dirs.setKnown(folder);
    // readAll gives an empty array when it cannot read the file, so emptiness shows the
    // permissions hold.
    ASSERT_TRUE(readAll(dirs.file(QStringLiteral("settings.json"))).isEmpty()) << "the file must not be readable here";
    SettingsStore store;
    // The unreadable file loads like a damaged one. The two saves move it aside once and leave
    // changed(2) on disk.
    EXPECT_EQ(await(store.loadSettings()), unusableFileDefaults());
    await(saved(store.saveSettings(changed(1))));
    await(saved(store.saveSettings(changed(2))));
}

TEST(SettingsStore, AFileThisUserMayNotReadIsMovedAsideWhole)
{
    // As root the store runs in a child program as another user, in a folder of its
    // own holding a file of root's with no permissions at all.
    const bool asRoot = ::geteuid() == 0;
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Mode 0755 on the temporary root lets the other user reach the support folder inside it.
    ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    const QString folder = root.filePath(QStringLiteral("support"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("settings.json"));
    const QByteArray content = R"({"themeMode":"dark","requestedAppIds":[440,620],"crashReportsEnabled":true})";
    ASSERT_TRUE(writeRaw(path, content));
    // Mode 0 removes every permission from the file, even its owner's.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
    const std::optional<ino_t> inode = inodeOf(path);
    // As root, the folder is handed to the other user so the child can rename and write in it,
    // while the file stays root's.
    if (asRoot) {
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), test::otherTestUserId, test::otherTestUserId), 0);
    }

    // Runs only the child tests, in a new program that gets the folder through the environment.
    // The parent checks that it ended, exited with 0 and passed its one test.
    const test::ChildTestRun run = test::runAsOtherUser(QStringLiteral("SettingsStoreChild.*"),
                                                        {{QString::fromLatin1(otherUserSupportFolder), folder}});
    const std::string output = run.output.toStdString();
    EXPECT_TRUE(run.ended) << output;
    EXPECT_EQ(run.exitCode, 0) << output;
    EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output;

    // The user's file is kept whole beside the new one.
    const QString bad = path + QStringLiteral(".bad");
    // The same inode shows the file was renamed whole. Permissions are restored only so the parent
    // can compare its bytes.
    EXPECT_EQ(inodeOf(bad), inode);
    ASSERT_EQ(::chmod(QFile::encodeName(bad).constData(), 0600), 0);
    EXPECT_EQ(readAll(bad), content);
    EXPECT_EQ(settingsFromJson(json::parseObject(readAll(path))), changed(2));
}
