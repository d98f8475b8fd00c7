#include "engine/http/PlatformRootCertificates.h"

#include <QSsl>

namespace kestrovin {

QList<QSslCertificate> certificatesOfPem(const QByteArray& pem, const BeforeEachCertificate& beforeEach,
                                         QSet<QByteArray>* alreadyRead)
{
    // Each piece ends after a certificate's end line, so it holds whole certificates
    // only, as the bundle parsed at once would; what follows the last end line holds no
    // certificate.
    static const QByteArray beginLine = QByteArrayLiteral("-----BEGIN CERTIFICATE-----");
    static const QByteArray endLine = QByteArrayLiteral("-----END CERTIFICATE-----");
    QList<QSslCertificate> certificates;
    qsizetype from = 0;
    for (qsizetype end = pem.indexOf(endLine); end >= 0; end = pem.indexOf(endLine, from)) {
        const qsizetype to = end + endLine.size();
        const QByteArray piece = pem.mid(from, to - from);
        from = to;
        if (alreadyRead) {
            // The certificate's own text, without the comments before it.
            const qsizetype begin = piece.lastIndexOf(beginLine);
            const QByteArray text = begin >= 0 ? piece.mid(begin) : piece;
            if (alreadyRead->contains(text))
                continue;
            alreadyRead->insert(text);
        }
        if (beforeEach)
            beforeEach();
        certificates += QSslCertificate::fromData(piece, QSsl::Pem);
    }
    return certificates;
}

} // namespace kestrovin
