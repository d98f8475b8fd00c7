#include "tests/support/TestCertificateAuthority.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <stdexcept>

namespace kestrovin::test {

namespace {

// Runs openssl in folder so its relative file names land there; merged channels put its error text
// into the exception. A run that does not end within 30 s, crashes or exits nonzero throws.
void runOpenssl(const QString& folder, const QStringList& arguments)
{
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        throw std::runtime_error("openssl " + arguments.join(QLatin1Char(' ')).toStdString() + " failed: "
                                 + openssl.readAll().toStdString());
    }
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace

// A function-local static is made once even when called from several threads; if the constructor
// throws, the next call tries again.
const TestCertificateAuthority& TestCertificateAuthority::shared()
{
    static const TestCertificateAuthority authority;
    return authority;
}

TestCertificateAuthority::TestCertificateAuthority()
{
    // The folder and its key files are deleted when this constructor returns; only the in-memory
    // copies read below remain.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw std::runtime_error("no temporary folder for the test certificates");
    const QString dir = folder.path();
    // Each key is a new P-256 EC key; -nodes leaves it unencrypted, so it loads without a
    // passphrase.
    const QStringList ecKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};

    // A self-signed CA valid for 2 days; basicConstraints CA:TRUE and keyCertSign let it sign the
    // server certificate.
    runOpenssl(dir, QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey
                        + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                      QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                                      QStringLiteral("-subj"), QStringLiteral("/CN=Kestrovin Test CA"),
                                      QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                      QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
    runOpenssl(dir, QStringList{QStringLiteral("req")} + ecKey
                        + QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                                      QStringLiteral("server.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")});
    writeFile(dir + QStringLiteral("/server.ext"),
              "basicConstraints=CA:FALSE\n"
              "keyUsage=critical,digitalSignature,keyEncipherment\n"
              "extendedKeyUsage=serverAuth\n"
              "subjectAltName=IP:127.0.0.1\n");
    // -CAcreateserial writes a serial-number file into the folder, since none exists yet.
    runOpenssl(dir, {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                     QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                     QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("server.pem"),
                     QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("server.ext")});

    m_caCertificate = QSslCertificate(readFile(dir + QStringLiteral("/ca.pem")), QSsl::Pem);
    m_serverCertificate = QSslCertificate(readFile(dir + QStringLiteral("/server.pem")), QSsl::Pem);
    // QSsl::Ec matches the EC keys made above; any unreadable file leaves a null object, which the
    // check below turns into an exception.
    m_serverKey = QSslKey(readFile(dir + QStringLiteral("/server.key")), QSsl::Ec, QSsl::Pem);
    if (m_caCertificate.isNull() || m_serverCertificate.isNull() || m_serverKey.isNull())
        throw std::runtime_error("the test certificates made by openssl are unreadable");
}

QSslConfiguration TestCertificateAuthority::serverConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(m_serverCertificate);
    configuration.setPrivateKey(m_serverKey);
    // With VerifyNone the server asks clients for no certificate of their own.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

} // namespace kestrovin::test
