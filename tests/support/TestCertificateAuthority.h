#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

namespace kestrovin::test {

// A certificate authority and a server certificate for 127.0.0.1 that it signed, made
// with the openssl command-line tool into a temporary folder the first time a test asks.
// Nothing of it is committed; every test run has its own keys.
class TestCertificateAuthority {
public:
    // The one authority of this test program; made on first use, fails the test
    // program loudly when openssl is missing.
    static const TestCertificateAuthority& shared();

    const QSslCertificate& caCertificate() const { return m_caCertificate; }
    const QSslCertificate& serverCertificate() const { return m_serverCertificate; }
    const QSslKey& serverKey() const { return m_serverKey; }
    // What a TLS server on 127.0.0.1 presents: the server certificate and its key.
    QSslConfiguration serverConfiguration() const;

private:
    TestCertificateAuthority();

    QSslCertificate m_caCertificate;
    QSslCertificate m_serverCertificate;
    QSslKey m_serverKey;
};

} // namespace kestrovin::test
