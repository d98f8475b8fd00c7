/*
 * Tests the start-up service wiring: AppVersion's label and text forms, and readAppVersion's read
 * of the host's app-version channel, where any failure is reported as an unknown version. It also
 * checks the order in which registerServices registers services, and which of them it makes at
 * once and which only on first lookup. Further cases cover the providers that serve those values
 * through a Container and the rule by which the content token source discards a token.
 * FakeAppVersionChannel makes its own ChannelRegistry the process-wide instance for as long as it
 * lives, so each test that reads the version builds one first.
 */
#include "app/core/AppConfig.h"
#include "app/core/AppLog.h"
#include "app/core/AppVersion.h"
#include "app/core/InstallationIdStore.h"
#include "app/core/ProcessEnvironment.h"
#include "app/startup/RegisterServices.h"
#include "app/core/ServiceLocator.h"
#include "app/content/ContentClient.h"
#include "app/content/ContentTokenSource.h"
#include "app/steam/online/ProxySessionService.h"
#include "app/steam/online/SteamClients.h"
#include "app/core/SettingsStore.h"
#include "app/steam/local/SteamInstallationReader.h"
#include "engine/channels/ChannelNames.h"
#include "engine/channels/ChannelRegistry.h"
#include "engine/channels/MethodChannel.h"
#include "engine/state/Container.h"
#include "tests/support/Await.h"

#include <QVariantMap>

#include <gtest/gtest.h>

using namespace kestrovin;
using kestrovin::test::await;

namespace {

// The host's app-version channel, answering what a test gives it.
class FakeAppVersionChannel {
public:
    // Wraps the test's answer in a synchronous getVersionInfo handler on the appVersion channel,
    // then makes this registry the global instance so that readAppVersion finds the handler.
    explicit FakeAppVersionChannel(std::function<QVariant()> answer)
    {
        const QString channel = QString::fromLatin1(channels::appVersion);
        MethodTable table;
        table.onSync(QStringLiteral("getVersionInfo"), [answer = std::move(answer)](const MethodCall&) {
            return answer();
        });
        m_registry.registrarFor(QStringLiteral("AppVersion"))->setMethodHandler(channel, table.handler(channel));
        ChannelRegistry::setInstance(&m_registry);
    }
    // The global instance is cleared when the fake is destroyed, so it never points at a dead
    // registry. The "no channel" row relies on finding no instance at all.
    ~FakeAppVersionChannel() { ChannelRegistry::setInstance(nullptr); }

private:
    ChannelRegistry m_registry;
};

// Builds the map shape that getVersionInfo answers with. Values are passed as given, so tests can
// send a null or a number to exercise the reader's type checks.
QVariant versionInfo(const QVariant& version, const QVariant& buildNumber)
{
    return QVariantMap{{QStringLiteral("version"), version}, {QStringLiteral("buildNumber"), buildNumber}};
}

} // namespace

TEST(AppVersion, LabelAndTextForm)
{
    struct Row {
        AppVersion version;
        QString label;
    };
    // The rows trace the label rule. Version 1.4.2 with build 57 gives "1.4.2+57", and an empty
    // build drops the "+" suffix. An empty version gives "unknown" whatever the build is.
    for (const Row& row : {
             Row{{"1.4.2", "57"}, "1.4.2+57"},
             Row{{"1.4.2", ""}, "1.4.2"},
             Row{{"", "57"}, "unknown"},
             Row{{"", ""}, "unknown"},
         }) {
        EXPECT_EQ(versionLabel(row.version), row.label);
        EXPECT_EQ(row.version.text(), "AppVersion(" + row.label + ")");
        // isKnown depends on the version alone, so {"", "57"} is not known even though it has a
        // build number.
        EXPECT_EQ(row.version.isKnown(), !row.version.version.isEmpty());
    }
}

TEST(AppVersion, ReadsTheHostChannelAndReportsAnyFailureAsUnknown)
{
    struct Row {
        const char* name;
        std::function<QVariant()> answer; // none: no channel at all
        AppVersion expected;
        bool errorLine;
    };
    // A null build number or an empty map still gives a value with empty fields and no error line.
    // A wrong type for the whole answer or for the version, a thrown PlatformException and a
    // missing channel each give the default AppVersion plus one error line.
    const Row rows[] = {
        {"both", [] { return versionInfo("1.4.2", "57"); }, {"1.4.2", "57"}, false},
        {"null build number", [] { return versionInfo("1.4.2", QVariant()); }, {"1.4.2", ""}, false},
        {"empty map", [] { return QVariant(QVariantMap()); }, {"", ""}, false},
        {"not a map", [] { return QVariant(QStringLiteral("1.4.2")); }, {}, true},
        {"number version", [] { return versionInfo(3, "57"); }, {}, true},
        {"plug-in error", []() -> QVariant { throw PlatformException({"broken", "no bundle", {}}); }, {}, true},
        {"no channel", nullptr, {}, true},
    };
    for (const Row& row : rows) {
        // Each row gets its own sink, so error lines from one row are never counted against the
        // next.
        auto sink = std::make_shared<CapturingLogSink>();
        LogSinkRegistration capture(sink);
        // The optional lets the "no channel" row skip the fake. It also ends the fake's lifetime
        // at the end of each iteration, which clears the global registry between rows.
        std::optional<FakeAppVersionChannel> channel;
        if (row.answer)
            channel.emplace(row.answer);
        EXPECT_EQ(await(readAppVersion()), row.expected) << row.name;
        const auto errors = sink->messages(LogLevel::error);
        EXPECT_EQ(errors, row.errorLine ? QStringList{"app version read failed; reporting it as unknown"} : QStringList())
            << row.name;
    }
}

TEST(RegisterServices, RegistersInOrderAndMakesTheVersionAndTheSessionServiceAtOnce)
{
    FakeAppVersionChannel channel([] { return versionInfo("2.0.0", "9"); });
    ScopedProcessEnvironment environment({{"STEAM_WEB_API_KEY", "abc"}, {"STEAM_ID", "76561197960287930"}});
    auto sink = std::make_shared<CapturingLogSink>();
    LogSinkRegistration capture(sink);

    ServiceLocator locator;
    // registerServices resolves to the same locator it was given.
    EXPECT_EQ(await(registerServices(&locator)), &locator);
    // Registration order is checked as a whole list, so adding, dropping or reordering any
    // registration fails this line.
    EXPECT_EQ(locator.registrationOrder(),
              (QStringList{"AppConfig", "AppVersion", "SteamInstallationReader", "InstallationIdStore", "SettingsStore",
                           "ProxySessionService", "SteamClients", "ContentSource"}));
    EXPECT_TRUE(locator.isMade<AppVersion>());
    EXPECT_EQ(*locator.get<AppVersion>(), (AppVersion{"2.0.0", "9"}));
    EXPECT_TRUE(locator.isMade<ProxySessionService>());
    // Making the session service needs the installation id and the content base, so the
    // registry's own configuration is made (and its "[config]" line logged) then.
    EXPECT_TRUE(locator.isMade<InstallationIdStore>());
    EXPECT_TRUE(locator.isMade<AppConfig>());
    EXPECT_EQ(sink->messages(LogLevel::error).filter("[config]").size(), 1);
    // The installation reader is made to read the account and the language in a worker.
    EXPECT_TRUE(locator.isMade<SteamInstallationReader>());
    // These two are registered but not yet made. Only the lookups further down make them.
    EXPECT_FALSE(locator.isMade<SettingsStore>());
    EXPECT_FALSE(locator.isMade<SteamClients>());

    // First lookups make each service once.
    EXPECT_EQ(locator.get<AppConfig>()->steamIdOverride, "76561197960287930");
    // The same pointer on two lookups, with still exactly one "[config]" line, shows that
    // AppConfig is made once and then reused.
    EXPECT_EQ(locator.get<AppConfig>(), locator.get<AppConfig>());
    EXPECT_EQ(sink->messages(LogLevel::error).filter("[config]").size(), 1);
    EXPECT_EQ(locator.get<SettingsStore>()->current(), AppSettings());
    EXPECT_TRUE(locator.get<InstallationIdStore>()->cachedId().has_value());
    EXPECT_NE(locator.get<SteamInstallationReader>(), nullptr);
    EXPECT_EQ(locator.get<SteamClients>(), locator.get<SteamClients>());
    // The dynamic cast yields nullptr unless the registered ContentSource is a ContentClient.
    EXPECT_NE(std::dynamic_pointer_cast<ContentClient>(locator.get<ContentSource>()), nullptr);
}

TEST(RegisterServices, TheHoldersServeTheRegisteredValues)
{
    // The providers read the process-wide locator, so it is reset both before and after this test
    // to keep its registrations from leaking into other tests.
    serviceLocator().resetForTests();
    FakeAppVersionChannel channel([] { return versionInfo("", "9"); });
    ScopedProcessEnvironment environment({{"STEAM_ID", "12"}});
    await(registerServices(&serviceLocator()));

    Container container;
    // An empty version with build 9 is served exactly as registered, yet its label is "unknown".
    EXPECT_EQ(container.read(appVersionProvider), AppVersion({"", "9"}));
    EXPECT_EQ(versionLabel(container.read(appVersionProvider)), "unknown");
    EXPECT_EQ(container.read(appConfigProvider).steamIdOverride, "12");
    EXPECT_EQ(container.read(appConfigProvider), *serviceLocator().get<AppConfig>());
    serviceLocator().resetForTests();
}

TEST(RegisterServices, TheContentTokenIsForgottenOnlyWhenTheRefusedOneIsCached)
{
    // The minting function ignores both arguments and returns a token named "current" that is
    // valid for an hour, so minting leaves that token cached.
    auto sessions = std::make_shared<ProxySessionService>(
        [](QString, QString) -> QCoro::Task<ProxySessionToken> {
            co_return ProxySessionToken{QStringLiteral("current"), QDateTime::currentDateTimeUtc().addSecs(3600)};
        },
        QStringLiteral("installation"));
    ASSERT_TRUE(await(sessions->mintAndCacheToken(QStringLiteral("76561197960287930"))).has_value());

    const ContentTokenSource tokens = contentTokenSource(sessions);
    // Discarding a token that is not the cached one leaves the cache alone. Only discarding
    // "current" clears it.
    tokens.discard(QStringLiteral("older"));
    EXPECT_TRUE(sessions->cachedToken().has_value());
    tokens.discard(QStringLiteral("current"));
    EXPECT_FALSE(sessions->cachedToken().has_value());
}
