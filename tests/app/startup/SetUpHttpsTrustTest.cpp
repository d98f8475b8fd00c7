/*
 * Tests setUpHttpsTrustFrom, which reads a CA bundle file and installs the process-wide
 * HttpsTrust. A usable bundle is trusted together with the platform roots, and a missing or
 * unreadable bundle leaves the platform store to decide alone. A refused bundle is tried with and
 * then without platform roots before it is dropped. Each case checks the returned CaTrustMode, the
 * exact log records, the installed trust, and what an HTTPS ping to a FakeHttpServer gets. SetUp
 * and TearDown both uninstall the trust so that no case inherits another's.
 */
#include "app/core/AppLog.h"
#include "app/startup/SetUpHttpsTrust.h"
#include "engine/http/HttpClient.h"
#include "engine/http/HttpFailure.h"
#include "engine/http/HttpsTrust.h"
#include "tests/support/Await.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/TestCertificateAuthority.h"
#include "tests/support/Watchdog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

class SetUpHttpsTrustTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HttpsTrust::uninstall();
        server.on("GET", "/ping", FakeHttpAnswer::json(R"({"ok":true})"));
    }
    void TearDown() override { HttpsTrust::uninstall(); }

    // Writes the bytes to cacert.pem in the temporary folder, replacing whatever an earlier call
    // left, and returns the path. An empty array gives an empty file.
    QString bundleWith(const QByteArray& bytes)
    {
        const QString path = folder.filePath(QStringLiteral("cacert.pem"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // What a client made after set-up gets from the HTTPS server: 200, or the failure kind.
    QString ping()
    {
        HttpClientOptions options;
        options.connectTimeout = std::chrono::milliseconds(4000); // room for handshakes under the sanitizers
        options.receiveTimeout = std::chrono::milliseconds(4000);
        HttpClient client(server.baseUrl(), options);
        try {
            return QString::number(await(client.send(HttpRequest::get(QStringLiteral("/ping")))).status);
        } catch (const HttpFailure& failure) {
            // Failures become their kind's name, so a test can compare "badCertificate" and "200"
            // in the same way.
            return httpFailureKindName(failure.kind());
        }
    }

    QTemporaryDir folder;
    FakeHttpServer server{FakeHttpServer::Scheme::https};
};

} // namespace

TEST_F(SetUpHttpsTrustTest, AUsableBundleIsTrustedWithThePlatformRoots)
{
    auto sink = std::make_shared<CapturingLogSink>();
    LogSinkRegistration capture(sink);
    // The bundle holds only the shared test CA, so the 200 below can only come from the bundle and
    // not from the platform roots.
    const QString bundle = bundleWith(TestCertificateAuthority::shared().caCertificate().toPem());

    EXPECT_EQ(await(setUpHttpsTrustFrom(bundle)), CaTrustMode::bundleAndPlatform);
    EXPECT_EQ(sink->messages(), QStringList{"[net] HTTPS trust: bundleAndPlatform"});
    EXPECT_EQ(sink->records().front().level, LogLevel::info);
    ASSERT_TRUE(HttpsTrust::installed());
    EXPECT_TRUE(HttpsTrust::installed()->withPlatformRoots());
    EXPECT_EQ(ping(), "200");
}

TEST_F(SetUpHttpsTrustTest, WithoutTheBundleThePlatformStoreAloneDecides)
{
    auto sink = std::make_shared<CapturingLogSink>();
    LogSinkRegistration capture(sink);

    // A missing bundle, and one that is a named pipe without a writer: never waited on.
    const QString pipe = folder.filePath(QStringLiteral("pipe.pem"));
    // mkfifo returns 0 on success. Each set-up in the loop runs under a 10-second Watchdog, so a
    // read that waited for a writer would be caught rather than left running.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& bundle : {folder.filePath(QStringLiteral("missing.pem")), pipe}) {
        SCOPED_TRACE(bundle.toStdString());
        sink->clear();
        const test::Watchdog watchdog("setting up the trust from " + bundle.toStdString(), std::chrono::seconds(10));
        EXPECT_EQ(await(setUpHttpsTrustFrom(bundle)), CaTrustMode::platformOnly);
        const auto records = sink->records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].level, LogLevel::error);
        // The message names the fixed asset path, not the file that was actually passed in.
        EXPECT_EQ(records[0].message, "[net] CA bundle assets/ca/cacert.pem unavailable → platform trust store only");
        EXPECT_TRUE(records[0].error);
        // This record carries an error and a stack trace, which the refused-bundle records further
        // down do not.
        EXPECT_FALSE(records[0].stackTrace.isEmpty());
        EXPECT_FALSE(HttpsTrust::installed());
    }
    EXPECT_EQ(ping(), "badCertificate") << "the test CA is no platform root";
}

TEST_F(SetUpHttpsTrustTest, ARefusedBundleIsTriedWithAndWithoutPlatformRootsThenDropped)
{
    // Three bundles that all fail: an empty file, text that is not PEM, and a PEM block whose body
    // is not a valid certificate.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("garbage"),
                                    QByteArray("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n")}) {
        auto sink = std::make_shared<CapturingLogSink>();
        LogSinkRegistration capture(sink);
        EXPECT_EQ(await(setUpHttpsTrustFrom(bundleWith(bytes))), CaTrustMode::platformOnly) << bytes.constData();

        const auto records = sink->records();
        // Each refused bundle gives exactly three records: the attempt with platform roots, the
        // attempt without them, then the final error.
        ASSERT_EQ(records.size(), 3u) << bytes.constData();
        EXPECT_EQ(records[0].level, LogLevel::warning);
        EXPECT_TRUE(records[0].message.startsWith("[net] CA bundle with platform roots=true refused (")) << records[0].message.toStdString();
        EXPECT_TRUE(records[0].message.endsWith(")"));
        EXPECT_FALSE(records[0].error);
        EXPECT_EQ(records[1].level, LogLevel::warning);
        EXPECT_TRUE(records[1].message.startsWith("[net] CA bundle with platform roots=false refused ("));
        EXPECT_EQ(records[2].level, LogLevel::error);
        EXPECT_EQ(records[2].message, "[net] CA bundle unusable → platform trust store only");
        EXPECT_FALSE(records[2].error);
        EXPECT_FALSE(HttpsTrust::installed());
    }
    EXPECT_EQ(ping(), "badCertificate");
}

TEST_F(SetUpHttpsTrustTest, TheBundleBesideTheProgramIsTheOneRead)
{
    // caBundlePath is fixed relative to the executable's folder, so this test reads whatever
    // bundle the build copied there.
    EXPECT_EQ(caBundlePath(), QDir(QCoreApplication::applicationDirPath()).filePath("assets/ca/cacert.pem"));
    if (!QFile::exists(caBundlePath()))
        GTEST_SKIP() << "the build found no CA bundle to copy";
    EXPECT_EQ(await(setUpHttpsTrust()), CaTrustMode::bundleAndPlatform);
    // More than ten authorities shows that a real bundle was loaded, rather than the single test
    // CA.
    EXPECT_GT(HttpsTrust::installed()->authorities().size(), 10);
}
