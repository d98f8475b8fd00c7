/*
 * Tests ServiceLocator, which maps each type to one shared instance, given directly or made by a
 * factory at the first get, and records registration names in order. Also tests
 * ProcessEnvironment's scoped replacement and loadAppConfig's reading of that environment. The
 * empty structs serve only as distinct keys for the locator.
 */
#include "app/core/ProcessEnvironment.h"
#include "app/core/ServiceLocator.h"

#include <gtest/gtest.h>

using namespace kestrovin;

namespace {
struct Made {
    int value = 0;
};
struct Lazy {
    int value = 0;
};
struct Failing {
};
struct NeverRegistered {
};
} // namespace

TEST(ServiceLocator, MakesLazyServicesOnceAtFirstLookupAndKeepsTheOrder)
{
    ServiceLocator locator;
    int factoryRuns = 0;
    locator.registerInstance(std::make_shared<Made>(Made{1}), "Made");
    // The factory runs at the first get, not at registration. Its result is kept, so later gets
    // return the same pointer and factoryRuns stays 1.
    locator.registerFactory<Lazy>([&] {
        ++factoryRuns;
        return std::make_shared<Lazy>(Lazy{2});
    }, "Lazy");

    EXPECT_EQ(locator.registrationOrder(), (QStringList{"Made", "Lazy"}));
    EXPECT_FALSE(locator.isMade<Lazy>());
    EXPECT_EQ(factoryRuns, 0);
    EXPECT_EQ(locator.get<Lazy>()->value, 2);
    EXPECT_EQ(locator.get<Lazy>().get(), locator.get<Lazy>().get());
    EXPECT_EQ(factoryRuns, 1);
    EXPECT_EQ(locator.get<Made>()->value, 1);
}

TEST(ServiceLocator, UnregisteredTwiceRegisteredAndFailedFactoriesAreErrors)
{
    ServiceLocator locator;
    EXPECT_THROW(locator.get<NeverRegistered>(), ServiceLocatorError);
    EXPECT_FALSE(locator.isRegistered<NeverRegistered>());

    locator.registerInstance(std::make_shared<Made>(), "Made");
    // Registering a type a second time throws instead of replacing the first instance.
    EXPECT_THROW(locator.registerInstance(std::make_shared<Made>(), "Made"), ServiceLocatorError);

    int attempts = 0;
    // A throwing factory leaves nothing stored: the exception passes through get, and the next get
    // runs the factory again, which is how attempts reaches 2.
    locator.registerFactory<Failing>([&]() -> std::shared_ptr<Failing> {
        if (++attempts == 1)
            throw std::runtime_error("first try fails");
        return std::make_shared<Failing>();
    }, "Failing");
    EXPECT_THROW(locator.get<Failing>(), std::runtime_error);
    EXPECT_NE(locator.get<Failing>(), nullptr);
    EXPECT_EQ(attempts, 2);
}

TEST(ProcessEnvironment, AScopedReplacementHidesTheRealEnvironment)
{
    qputenv("KESTROVIN_TEST_VARIABLE", "real");
    EXPECT_EQ(ProcessEnvironment::value("KESTROVIN_TEST_VARIABLE"), QString("real"));
    {
        // While scoped lives, lookups see only its map. A variable set in the real environment
        // reads as nullopt, and a key mapped to "" reads as an empty string, not as missing.
        ScopedProcessEnvironment scoped({{"STEAM_ID", ""}});
        EXPECT_EQ(ProcessEnvironment::value("KESTROVIN_TEST_VARIABLE"), std::nullopt);
        EXPECT_EQ(ProcessEnvironment::value("STEAM_ID"), QString(""));
    }
    EXPECT_EQ(ProcessEnvironment::value("KESTROVIN_TEST_VARIABLE"), QString("real"));
    qunsetenv("KESTROVIN_TEST_VARIABLE");
}

#include "app/core/AppConfig.h"
#include "app/core/AppLog.h"
#include "app/core/BuildSettings.h"

TEST(AppConfig, ReadsTheEnvironmentAndWarnsAboutAnApiKey)
{
    struct Row {
        QHash<QString, QString> environment;
        QString steamId;
        QString dsn;
        int errorLines;
    };
    const QString builtIn = build::crashReportDsn();
    const QString custom = "https://0123456789abcdef0123456789abcdef@ingest.example/42";
    // STEAM_ID is kept untrimmed. CRASH_REPORT_DSN is used only when non-empty, with the built-in
    // value otherwise. A non-empty STEAM_WEB_API_KEY produces exactly one error line and an empty
    // one produces none.
    for (const Row& row : {
             Row{{}, "", builtIn, 0},
             Row{{{"STEAM_ID", " 7656119 "}, {"CRASH_REPORT_DSN", custom}}, " 7656119 ", custom, 0},
             Row{{{"CRASH_REPORT_DSN", ""}}, "", builtIn, 0},
             Row{{{"STEAM_WEB_API_KEY", "ABCDEF"}}, "", builtIn, 1},
             Row{{{"STEAM_WEB_API_KEY", ""}}, "", builtIn, 0},
         }) {
        // The sink and environment are made per row and released at the end of each iteration, so
        // messages and variables do not carry over between rows.
        auto sink = std::make_shared<CapturingLogSink>();
        LogSinkRegistration registration(sink);
        ScopedProcessEnvironment environment(row.environment);
        const AppConfig config = loadAppConfig();
        EXPECT_EQ(config.steamIdOverride, row.steamId);
        EXPECT_EQ(config.crashReportDsn, row.dsn);
        EXPECT_EQ(config.contentBaseUrl, build::contentBase());
        const QStringList errors = sink->messages(LogLevel::error);
        ASSERT_EQ(errors.size(), row.errorLines);
        if (row.errorLines) {
            EXPECT_TRUE(errors.first().startsWith("[config] a Steam Web API key was compiled into a RELEASE build — "
                                                  "ignoring it and using the proxy."));
            // The key's value must never appear in the logged line.
            EXPECT_FALSE(errors.first().contains("ABCDEF"));
        }
    }
}
