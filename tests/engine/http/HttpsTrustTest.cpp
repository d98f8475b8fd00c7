/*
 * Tests HttpsTrust, the process-wide set of authorities that HTTPS clients verify against, and
 * platformRootCertificates, which reads the platform's roots. The fixture uninstalls any trust
 * before and after each test so that one test's install cannot reach the next. The tests cover
 * several behaviours: an installed trust reaching clients built before and after, bundles with or
 * without platform roots, and refusal of unusable bundles. They also cover roots given twice being
 * trusted once, requests waiting while a SetUp lives, stop checks between certificates, and
 * reading each platform root once. PlatformStoreOverride points the platform store at a temporary
 * folder.
 */
#include "engine/http/HttpClient.h"
#include "engine/http/HttpsTrust.h"
#include "engine/http/PlatformRootCertificates.h"
#include "tests/engine/http/HttpTestSupport.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/TestCertificateAuthority.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include <gtest/gtest.h>

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

class HttpsTrustTest : public ::testing::Test {
protected:
    void SetUp() override { HttpsTrust::uninstall(); }
    void TearDown() override { HttpsTrust::uninstall(); }
};

// Points the platform's root store (OpenSSL's certificate file and folder) at a store
// of the test's own while it lives.
class PlatformStoreOverride {
public:
    // Saves the current values first so the destructor can put them back.
    PlatformStoreOverride(const QString& file, const QString& folder)
        : m_file(qgetenv("SSL_CERT_FILE")), m_folder(qgetenv("SSL_CERT_DIR"))
    {
        qputenv("SSL_CERT_FILE", QFile::encodeName(file));
        qputenv("SSL_CERT_DIR", QFile::encodeName(folder));
    }
    ~PlatformStoreOverride()
    {
        restore("SSL_CERT_FILE", m_file);
        restore("SSL_CERT_DIR", m_folder);
    }

private:
    static void restore(const char* name, const QByteArray& value)
    {
        // A null saved value means the variable was unset before, so it is removed rather than set
        // to an empty value.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    QByteArray m_file;
    QByteArray m_folder;
};

// True only when the file opened and every byte was written.
bool writeTestFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

TEST_F(HttpsTrustTest, InstalledTrustReachesClientsMadeBeforeAndAfter)
{
    FakeHttpServer server(FakeHttpServer::Scheme::https);
    server.on("GET", "/ping", FakeHttpAnswer::json(R"({"ok":true})"));
    HttpClient earlier(server.baseUrl(), roomForHandshakes());

    // Before any install, with the fixture having uninstalled, the test certificate is not
    // trusted.
    const auto untrusted = failureOf(earlier, HttpRequest::get(QStringLiteral("/ping")));
    ASSERT_TRUE(untrusted);
    EXPECT_EQ(untrusted->kind(), HttpFailureKind::badCertificate) << untrusted->what();

    HttpsTrust::install(HttpsTrust::fromCertificates({TestCertificateAuthority::shared().caCertificate()}, false));
    // The client built before the install uses the new trust for its next request.
    EXPECT_EQ(await(earlier.send(HttpRequest::get(QStringLiteral("/ping")))).status, 200);
    HttpClient later(server.baseUrl(), roomForHandshakes());
    EXPECT_EQ(await(later.send(HttpRequest::get(QStringLiteral("/ping")))).status, 200);

    // A trust without the test CA drops the connection verified under the old one.
    HttpsTrust::install(HttpsTrust::fromCertificates({TestCertificateAuthority::shared().serverCertificate()}, false));
    const auto distrusted = failureOf(earlier, HttpRequest::get(QStringLiteral("/ping")));
    ASSERT_TRUE(distrusted);
    EXPECT_EQ(distrusted->kind(), HttpFailureKind::badCertificate);
}

TEST_F(HttpsTrustTest, ABundleWithOrWithoutThePlatformRoots)
{
    const QByteArray pem = TestCertificateAuthority::shared().caCertificate().toPem();
    const HttpsTrust alone = HttpsTrust::fromPem(pem, false);
    EXPECT_FALSE(alone.withPlatformRoots());
    // Without platform roots the trust holds exactly the one CA from the bundle.
    EXPECT_EQ(alone.configuration().caCertificates(), QList<QSslCertificate>{TestCertificateAuthority::shared().caCertificate()});

    const HttpsTrust combined = HttpsTrust::fromPem(pem, true);
    EXPECT_TRUE(combined.withPlatformRoots());
    // Whatever roots the platform has come first; the bundle is added to them.
    EXPECT_EQ(combined.configuration().caCertificates().constLast(), TestCertificateAuthority::shared().caCertificate());
    // More than one root is expected only where the platform store has entries, since a bare
    // machine may have none.
    if (!QDir(QStringLiteral("/etc/ssl/certs")).isEmpty()) {
        EXPECT_GT(combined.configuration().caCertificates().size(), 1);
    }
    EXPECT_TRUE(combined.configuration().caCertificates().contains(TestCertificateAuthority::shared().caCertificate()));

    // The fixture's uninstall leaves nothing installed.
    EXPECT_FALSE(HttpsTrust::installed());
    HttpsTrust::install(alone);
    ASSERT_TRUE(HttpsTrust::installed());
    EXPECT_EQ(HttpsTrust::installed()->authorities(), alone.authorities());
}

TEST_F(HttpsTrustTest, UnusableBundlesAreRefused)
{
    // An empty bundle, text with no PEM block, and PEM markers around a body that is not a
    // certificate must each be refused, with and without platform roots.
    for (const QByteArray& pem : {QByteArray(), QByteArray("not a certificate"),
                                  QByteArray("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n")}) {
        for (const bool withPlatformRoots : {true, false})
            EXPECT_THROW(HttpsTrust::fromPem(pem, withPlatformRoots), HttpsTrust::Refused) << pem.constData();
    }
}

TEST_F(HttpsTrustTest, ARootAlreadyTrustedIsTrustedOnce)
{
    const QSslCertificate ca = TestCertificateAuthority::shared().caCertificate();
    // The CA is given twice, plus the platform's first root when there is one, which with platform
    // roots would otherwise appear twice.
    QList<QSslCertificate> given{ca, ca};
    const QList<QSslCertificate> platform = QSslConfiguration::systemCaCertificates();
    if (!platform.isEmpty())
        given << platform.constFirst();
    for (const bool withPlatformRoots : {true, false}) {
        const QList<QSslCertificate> trusted = HttpsTrust::fromCertificates(given, withPlatformRoots).configuration().caCertificates();
        // Equal sizes of the set and the list show that no certificate is listed twice.
        EXPECT_EQ(QSet<QSslCertificate>(trusted.cbegin(), trusted.cend()).size(), trusted.size()) << withPlatformRoots;
        EXPECT_EQ(trusted.count(ca), 1) << withPlatformRoots;
    }
}

TEST_F(HttpsTrustTest, AnHttpsRequestSentWhileATrustIsBuiltWaitsForIt)
{
    FakeHttpServer server(FakeHttpServer::Scheme::https);
    server.on("GET", "/ping", FakeHttpAnswer::json(R"({"ok":true})"));
    HttpClient client(server.baseUrl(), roomForHandshakes());

    // While a SetUp object lives, the trust is settling.
    auto setUp = std::make_unique<HttpsTrust::SetUp>();
    EXPECT_TRUE(HttpsTrust::settling());
    std::optional<int> status;
    // Calling the lambda at once starts the send, which then waits for the trust to settle.
    auto sending = [](HttpClient* client, std::optional<int>* status) -> QCoro::Task<> {
        *status = (co_await client->send(HttpRequest::get(QStringLiteral("/ping")))).status;
    }(&client, &status);
    // The condition is never true, so this only runs the event loop for 200 ms to give an early
    // send its chance.
    spinUntil([] { return false; }, 200);
    EXPECT_TRUE(server.requests().isEmpty()) << "nothing is sent before the trust settles";

    HttpsTrust::install(HttpsTrust::fromCertificates({TestCertificateAuthority::shared().caCertificate()}, false));
    // Destroying the SetUp ends settling, and the waiting request then goes out under the trust
    // just installed.
    setUp.reset();
    EXPECT_FALSE(HttpsTrust::settling());
    ASSERT_TRUE(spinUntil([&] { return status.has_value(); }));
    EXPECT_EQ(*status, 200) << "sent under the trust that was being built";
}

TEST_F(HttpsTrustTest, ABuildStopsAtTheNextCertificateOrBeforeThePlatformRoots)
{
    const QSslCertificate ca = TestCertificateAuthority::shared().caCertificate();
    const QSslCertificate server = TestCertificateAuthority::shared().serverCertificate();
    // Three certificates, with the comments and blank lines bundles carry between them.
    const QByteArray pem = "# first\n" + ca.toPem() + "\n# second\n" + server.toPem() + ca.toPem() + "\n";
    // A platform store of two roots.
    QTemporaryDir store;
    ASSERT_TRUE(store.isValid());
    ASSERT_TRUE(QDir(store.path()).mkdir(QStringLiteral("certs")));
    // The platform file holds two roots and the folder stays empty, so a build with platform roots
    // asks 3 + 1 + 2 = 6 times and one without asks 3 times.
    ASSERT_TRUE(writeTestFile(store.filePath(QStringLiteral("cert.pem")), server.toPem() + ca.toPem()));
    const PlatformStoreOverride platform(store.filePath(QStringLiteral("cert.pem")), store.filePath(QStringLiteral("certs")));
    struct Row {
        // The stop check answers true from this call on (0: never).
        int stopFromCall;
        bool withPlatformRoots;
        bool stopped;
        // How often the build asked: once before each certificate of the bundle, once
        // before the platform's roots and once before each of theirs.
        int calls;
    };
    const Row rows[] = {
        {0, false, false, 3}, {0, true, false, 6}, {1, true, true, 1}, {2, false, true, 2},
        {4, true, true, 4},   {4, false, false, 3}, {5, true, true, 5}, {6, true, true, 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "stop from call " << row.stopFromCall << ", platform roots "
                                        << row.withPlatformRoots);
        int calls = 0;
        const HttpsTrust::StopCheck stop = [&calls, &row] {
            ++calls;
            return row.stopFromCall > 0 && calls >= row.stopFromCall;
        };
        std::optional<HttpsTrust> trust;
        bool stopped = false;
        try {
            trust = HttpsTrust::fromPem(pem, row.withPlatformRoots, stop);
        } catch (const HttpsTrust::Stopped&) {
            stopped = true;
        }
        EXPECT_EQ(stopped, row.stopped);
        EXPECT_EQ(calls, row.calls);
        if (trust) {
            // Read a certificate at a time, the bundle gives what it gives read at once.
            EXPECT_EQ(trust->authorities(), QSslCertificate::fromData(pem, QSsl::Pem));
            EXPECT_EQ(trust->authorities().size(), 3);
        }
    }
}

TEST_F(HttpsTrustTest, ThePlatformRootsAreReadOneFileAndOneCertificateAtATime)
{
    const QSslCertificate ca = TestCertificateAuthority::shared().caCertificate();
    const QSslCertificate server = TestCertificateAuthority::shared().serverCertificate();
    // The certificate file, and a folder that names it again through a link, holds a root
    // of its own and a hash-named link, which is not a file of roots to read.
    QTemporaryDir store;
    ASSERT_TRUE(store.isValid());
    const QString file = store.filePath(QStringLiteral("ca-certificates.crt"));
    const QDir folder(store.filePath(QStringLiteral("certs")));
    ASSERT_TRUE(QDir(store.path()).mkdir(QStringLiteral("certs")));
    ASSERT_TRUE(writeTestFile(file, "# the store\n" + ca.toPem()));
    // The link makes the folder name the certificate file a second time.
    ASSERT_TRUE(QFile::link(file, folder.filePath(QStringLiteral("ca-certificates.pem"))));
    ASSERT_TRUE(writeTestFile(folder.filePath(QStringLiteral("Server_Root.crt")), server.toPem()));
    // A hash-named link to a root already in the folder, which must not add that root again.
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("Server_Root.crt")), folder.filePath(QStringLiteral("4a6481c9.0"))));
    ASSERT_TRUE(writeTestFile(folder.filePath(QStringLiteral("README")), "not a certificate"));
    // A file of the folder that repeats a root of the certificate file word for word.
    ASSERT_TRUE(writeTestFile(folder.filePath(QStringLiteral("Copy_Of_The_Store_Root.pem")), ca.toPem()));
    const PlatformStoreOverride platform(file, folder.path());

    int parsed = 0;
    // The callback runs once per certificate actually parsed; the CA and the server certificate
    // are expected in that order.
    EXPECT_EQ(platformRootCertificates([&parsed] { ++parsed; }), (QList<QSslCertificate>{ca, server}));
    EXPECT_EQ(parsed, 2) << "each root read once, whatever names or files lead to it";

    // A stop thrown before a certificate ends the read there.
    struct Stop {};
    int asked = 0;
    // The callback runs before each certificate, and throwing from it on the second call must end
    // the read with that exception.
    EXPECT_THROW(platformRootCertificates([&asked] {
                     if (++asked == 2)
                         throw Stop{};
                 }),
                 Stop);
    EXPECT_EQ(asked, 2);
}
