/*
 * Tests the host's plug-ins through their channels on a ChannelRegistry tied to a shown window.
 * PluginHarness builds the window, view and registry, registers every generated plug-in, and turns
 * each channel call into either a value or the error of a PlatformException. The cases check the
 * registration order, then each plug-in's answers and refusals: key store, version, folders,
 * screens, window control and its events, SQLite and its end, URL launcher and crash envelopes.
 * The SQLite end case sets the process-wide statement probe and clears it again before its checks
 * on the answers.
 */
#include "engine/channels/ChannelNames.h"
#include "engine/channels/ChannelRegistry.h"
#include "host/GeneratedPluginRegistrant.h"
#include "host/plugins/SqlitePlugin.h"
#include "tests/support/Await.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QMainWindow>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

using namespace kestrovin;
using kestrovin::test::await;

namespace {

// A window holding a view, with all plug-ins registered against that view.
struct PluginHarness {
    // Declared first, so it is destroyed last: the registry built on the view goes before the
    // window deletes the view it holds as its central widget.
    QMainWindow window;
    // A raw pointer on purpose: setCentralWidget in the constructor hands the view to the window,
    // which owns it from then on.
    QWidget* view = new QWidget;
    // Members initialise in declaration order, so the view already exists when the registry is
    // built on it.
    ChannelRegistry registry{view};

    PluginHarness()
    {
        window.setCentralWidget(view);
        window.resize(640, 480);
        window.show();
        // Registration comes after show, so every plug-in is registered against a view that
        // already sits in a visible window.
        host::RegisterGeneratedPlugins(&registry);
    }

    QVariant call(const char* channel, const QString& method, const QVariant& arguments = {})
    {
        // Waits on the invoke task until it answers; a refused call is thrown as
        // PlatformException, which errorOf catches.
        return await(registry.invoke(QString::fromLatin1(channel), method, arguments));
    }

    PlatformError errorOf(const char* channel, const QString& method, const QVariant& arguments = {})
    {
        try {
            call(channel, method, arguments);
        } catch (const PlatformException& e) {
            return e.error();
        }
        // A call that succeeds yields the code "none", so a case that expects a refusal fails with
        // a readable value.
        return {QStringLiteral("none"), {}, {}};
    }
};

// Keys match both the setBounds argument and the getBounds answer, so one helper builds the
// request and the expected map.
QVariantMap bounds(double x, double y, double width, double height)
{
    return {{"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

} // namespace

TEST(Plugins, AreRegisteredInTheirFixedOrder)
{
    PluginHarness harness;
    // Compared as a list, so both the order and the set of plug-in names must match.
    EXPECT_EQ(harness.registry.pluginNames(),
              (QStringList{"KeyStorePlugin", "AppVersionPlugin", "StandardDirsPlugin", "ScreenPlugin",
                           "CrashReportingPlugin", "SqlitePlugin", "UrlLauncherPlugin", "WindowControlPlugin"}));
    // Each plug-in's channel name must be known to the registry as well.
    for (const char* channel : {channels::keyStore, channels::appVersion, channels::standardDirs, channels::screen,
                                channels::crashReporting, channels::sqlite, channels::urlLauncher,
                                channels::windowControl})
        EXPECT_TRUE(harness.registry.hasChannel(QString::fromLatin1(channel))) << channel;
}

TEST(Plugins, KeyStoreIsUnavailableOffMacOS)
{
    PluginHarness harness;
    EXPECT_EQ(harness.errorOf(channels::keyStore, "read", QVariantMap{{"key", "k"}}).code,
              QString::fromLatin1(channel_errors::unavailable));
}

TEST(Plugins, AppVersionAnswersVersionAndBuildNumber)
{
    PluginHarness harness;
    const QVariantMap info = harness.call(channels::appVersion, "getVersionInfo").toMap();
    EXPECT_FALSE(info.value("version").toString().isEmpty());
    EXPECT_FALSE(info.value("buildNumber").toString().isEmpty());
}

TEST(Plugins, StandardFoldersLieUnderTheTemporaryHome)
{
    PluginHarness harness;
    const QString home = QDir::homePath();
    const QString support = harness.call(channels::standardDirs, "applicationSupport").toString();
    const QString downloads = harness.call(channels::standardDirs, "downloads").toString();
    // Both answers must start with QDir::homePath(), so the folders follow whatever HOME this
    // process runs with.
    EXPECT_TRUE(support.startsWith(home)) << support.toStdString();
    EXPECT_TRUE(support.contains("Kestrovin")) << support.toStdString();
    EXPECT_TRUE(downloads.startsWith(home)) << downloads.toStdString();
}

TEST(Plugins, ScreenQueryListsThePrimaryDisplay)
{
    PluginHarness harness;
    const QVariantList displays = harness.call(channels::screen, "getAllDisplays").toList();
    ASSERT_FALSE(displays.isEmpty());
    const QVariantMap primary = harness.call(channels::screen, "getPrimaryDisplay").toMap();
    // The primary display must be one of the listed displays, compared as whole maps.
    EXPECT_TRUE(displays.contains(primary));
    EXPECT_GT(primary.value("visibleWidth").toInt(), 0);
    EXPECT_GT(primary.value("visibleHeight").toInt(), 0);
}

TEST(Plugins, WindowBoundsSetThenReadBack)
{
    PluginHarness harness;
    // Called first here, as in each case below that sets bounds, maximizes or shows through the
    // channel.
    harness.call(channels::windowControl, "ensureInitialized");
    harness.call(channels::windowControl, "setBounds", bounds(40, 60, 800, 500));
    EXPECT_EQ(harness.call(channels::windowControl, "getBounds").toMap(), bounds(40, 60, 800, 500));
    // A width of -1 is refused with badArguments instead of being applied.
    EXPECT_EQ(harness.errorOf(channels::windowControl, "setBounds", bounds(0, 0, -1, 10)).code,
              QString::fromLatin1(channel_errors::badArguments));
}

TEST(Plugins, ClosePreventionStopsACloseAndLetsItThroughWhenOff)
{
    PluginHarness harness;
    QStringList events;
    // Collects each event name sent on the window-control channel, so the case can count the
    // "close" events.
    harness.registry.listen(QString::fromLatin1(channels::windowControl),
                            [&events](const QString& name, const QVariant&) { events << name; });
    harness.call(channels::windowControl, "setPreventClose", QVariantMap{{"enabled", true}});
    // With prevention on, a user's close is held back and reported as a "close" event; spinUntil
    // runs the event loop until it arrives.
    harness.window.close();
    ASSERT_TRUE(test::spinUntil([&] { return events.contains("close"); }));
    EXPECT_TRUE(harness.window.isVisible());

    harness.call(channels::windowControl, "setPreventClose", QVariantMap{{"enabled", false}});
    // With prevention off, the channel's close goes through and the count at the end shows that it
    // sent no second "close" event.
    harness.call(channels::windowControl, "close");
    EXPECT_FALSE(harness.window.isVisible());
    EXPECT_FALSE(harness.call(channels::windowControl, "isVisible").toBool());
    EXPECT_EQ(events.count("close"), 1);
}

TEST(Plugins, AWindowAskedToCloseIsNotShownAgain)
{
    // Held back to save first, or let through: either way the window is on its way out.
    for (const bool prevent : {true, false}) {
        SCOPED_TRACE(prevent);
        PluginHarness harness;
        // Hidden first, so any visibility afterwards could come only from the channel's show or
        // maximize.
        harness.window.hide();
        harness.call(channels::windowControl, "ensureInitialized");
        harness.call(channels::windowControl, "setPreventClose", QVariantMap{{"enabled", prevent}});
        harness.window.close();
        // Neither show nor maximize may bring back a window that has been asked to close, whether
        // its close was held or let through.
        harness.call(channels::windowControl, "show");
        harness.call(channels::windowControl, "maximize");
        EXPECT_FALSE(harness.window.isVisible());
        EXPECT_FALSE(harness.call(channels::windowControl, "isVisible").toBool());
    }
}

TEST(Plugins, MaximizeArrivesAsANamedEvent)
{
    PluginHarness harness;
    QStringList events;
    harness.registry.listen(QString::fromLatin1(channels::windowControl),
                            [&events](const QString& name, const QVariant&) { events << name; });
    harness.call(channels::windowControl, "ensureInitialized");
    // The "maximize" event arrives later, through the event loop, hence the wait.
    harness.call(channels::windowControl, "maximize");
    ASSERT_TRUE(test::spinUntil([&] { return events.contains("maximize"); }));
    EXPECT_TRUE(harness.call(channels::windowControl, "isMaximized").toBool());
    // Restored through the window itself, not the channel, and still reported as "unmaximize".
    harness.window.showNormal();
    ASSERT_TRUE(test::spinUntil([&] { return events.contains("unmaximize"); }));
}

TEST(Plugins, SqliteKeepsHostileTextAsData)
{
    PluginHarness harness;
    QTemporaryDir folder;
    const int db = harness.call(channels::sqlite, "open", QVariantMap{{"path", folder.filePath("index.db")}}).toInt();
    auto run = [&](const QString& sql, const QVariantList& parameters) {
        return harness.call(channels::sqlite, "execute",
                            QVariantMap{{"database", db}, {"sql", sql}, {"parameters", parameters}})
            .toMap();
    };
    run("CREATE TABLE cache (url TEXT PRIMARY KEY, bytes INTEGER, blob BLOB)", {});
    // Holds a quote, a statement separator, a comment marker and a double quote; bound as a
    // parameter, it must be stored and read back verbatim.
    const QString hostile = "x'); DROP TABLE cache; --\"";
    // One row changed; the blob starts with a zero byte, so its full length of 2 must survive the
    // round trip.
    EXPECT_EQ(run("INSERT INTO cache (url, bytes, blob) VALUES (?, ?, ?)", {hostile, 12, QByteArray("\0\1", 2)})
                  .value("changes")
                  .toInt(),
              1);
    const QVariantList rows = harness.call(channels::sqlite, "query",
                                           QVariantMap{{"database", db},
                                                       {"sql", "SELECT url, bytes, blob FROM cache WHERE url = ?"},
                                                       {"parameters", QVariantList{hostile}}})
                                  .toMap()
                                  .value("rows")
                                  .toList();
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap row = rows.first().toMap();
    EXPECT_EQ(row.value("url").toString(), hostile);
    EXPECT_EQ(row.value("bytes").toLongLong(), 12);
    EXPECT_EQ(row.value("blob").toByteArray(), QByteArray("\0\1", 2));

    // A second statement smuggled into one call is refused, not run.
    EXPECT_EQ(harness.errorOf(channels::sqlite, "execute",
                              QVariantMap{{"database", db}, {"sql", "SELECT 1; DROP TABLE cache"}, {"parameters", QVariantList{}}})
                  .code,
              QString::fromLatin1(channel_errors::badArguments));
    // Still one row: the refused call ran neither of its statements, so the table and its row
    // remain.
    EXPECT_EQ(run("SELECT count(*) AS n FROM cache", {}).value("rows").toList().first().toMap().value("n").toInt(), 1);
    harness.call(channels::sqlite, "close", QVariantMap{{"database", db}});
}

TEST(Plugins, SqliteEndsAfterTheStatementUnderWayAndCancelsTheRest)
{
    PluginHarness harness;
    QTemporaryDir folder;
    const int db = harness.call(channels::sqlite, "open", QVariantMap{{"path", folder.filePath("index.db")}}).toInt();
    const auto statement = [db](const char* sql) {
        return QVariantMap{{"database", db}, {"sql", sql}, {"parameters", QVariantList{}}};
    };
    // underWay tells the test that the held statement has reached the probe; letGo frees it. The
    // 30 s bound stops a failing case from hanging.
    QSemaphore underWay;
    QSemaphore letGo;
    // The probe runs for every statement, but only SQL containing "held" blocks in it.
    host::SqlitePlugin::setStatementProbeForTests([&](const QString& sql) {
        if (sql.contains("held")) {
            underWay.release();
            letGo.tryAcquire(1, 30'000);
        }
    });
    const QString channel = QString::fromLatin1(channels::sqlite);
    // Both calls are sent before either runs, so the second waits behind the held one on the same
    // database.
    QCoro::Task<QVariant> held = harness.registry.invoke(channel, "query", statement("SELECT 'held' AS kept"));
    QCoro::Task<QVariant> queued = harness.registry.invoke(channel, "execute", statement("CREATE TABLE queued (x)"));
    // Waits until the held statement is inside the probe, then delivers the pending events before
    // asking the plug-ins to end.
    ASSERT_TRUE(test::spinUntil([&] { return underWay.available() > 0; }));
    test::drainEvents();

    // While the statement runs, its database stays open and the end is not done.
    EXPECT_FALSE(harness.registry.endPlugins(QDeadlineTimer(0)));
    // Frees the held statement, so an end with no deadline can wait for it and then report done.
    letGo.release();
    EXPECT_TRUE(harness.registry.endPlugins(QDeadlineTimer(QDeadlineTimer::Forever)));
    // Clears the process-wide probe, so later statements in this process run without it.
    host::SqlitePlugin::setStatementProbeForTests(nullptr);

    // The statement under way finished normally and answered its row.
    EXPECT_EQ(await(std::move(held)).toMap().value("rows").toList().value(0).toMap().value("kept"), "held");
    // Returns "answered" for a call that succeeds, so an expected code fails with a readable
    // value.
    const auto codeOf = [](QCoro::Task<QVariant> call) {
        try {
            await(std::move(call));
        } catch (const PlatformException& e) {
            return e.error().code;
        }
        return QStringLiteral("answered");
    };
    // The statement queued behind the held one never ran: it was answered with the cancelled code.
    EXPECT_EQ(codeOf(std::move(queued)), QString::fromLatin1(channel_errors::cancelled));
    // Nothing is taken once ended.
    EXPECT_EQ(harness.errorOf(channels::sqlite, "query", statement("SELECT 1")).code,
              QString::fromLatin1(channel_errors::cancelled));
    // Opening another database after the end is refused the same way.
    EXPECT_EQ(harness.errorOf(channels::sqlite, "open", QVariantMap{{"path", folder.filePath("other.db")}}).code,
              QString::fromLatin1(channel_errors::cancelled));
}

TEST(Plugins, UrlLauncherRefusesSchemesOtherThanTheWeb)
{
    PluginHarness harness;
    // A file URL is refused as bad arguments rather than opened.
    EXPECT_EQ(harness.errorOf(channels::urlLauncher, "openUrl", QVariantMap{{"url", "file:///etc/passwd"}}).code,
              QString::fromLatin1(channel_errors::badArguments));
}

TEST(Plugins, CrashReportingHandsEnvelopesOverOnlyWhileEnabled)
{
    PluginHarness harness;
    // Reporting starts off: the envelope "a" is refused and dropped, since only "b" is handed over
    // below.
    EXPECT_FALSE(harness.call(channels::crashReporting, "captureEnvelope", QVariantMap{{"envelope", "a"}}).toBool());
    harness.call(channels::crashReporting, "setEnabled", QVariantMap{{"enabled", true}});
    EXPECT_TRUE(harness.call(channels::crashReporting, "captureEnvelope", QVariantMap{{"envelope", "b"}}).toBool());
    EXPECT_EQ(harness.call(channels::crashReporting, "takePendingEnvelopes").toList(), QVariantList{"b"});
    // Taking the envelopes empties the pending list, so a second take returns nothing.
    EXPECT_TRUE(harness.call(channels::crashReporting, "takePendingEnvelopes").toList().isEmpty());
    harness.call(channels::crashReporting, "setEnabled", QVariantMap{{"enabled", false}});
}
