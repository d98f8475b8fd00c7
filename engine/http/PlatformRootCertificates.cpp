#include "engine/http/PlatformRootCertificates.h"

#include <QSsl>

namespace kestrovin {

QList<QSslCertificate> certificatesOfPem(const QByteArray& pem, const BeforeEachCertificate& beforeEach)
{
    // Each piece ends after a certificate's end line, so it holds whole certificates
    // only, as the bundle parsed at once would; what follows the last end line holds no
    // certificate.
    static const QByteArray endLine = QByteArrayLiteral("-----END CERTIFICATE-----");
    QList<QSslCertificate> certificates;
    qsizetype from = 0;
    for (qsizetype end = pem.indexOf(endLine); end >= 0; end = pem.indexOf(endLine, from)) {
        if (beforeEach)
            beforeEach();
        const qsizetype to = end + endLine.size();
        certificates += QSslCertificate::fromData(pem.mid(from, to - from), QSsl::Pem);
        from = to;
    }
    return certificates;
}

} // namespace kestrovin
