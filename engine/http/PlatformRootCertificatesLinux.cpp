#include "engine/http/PlatformRootCertificates.h"

#include "engine/platform/RegularFileRead.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <openssl/x509.h>

namespace kestrovin {

namespace {

// Where OpenSSL, which does the TLS here, finds the roots it trusts: its certificate
// file and its certificate folders, each replaced by its environment variable when set
// (the folders then a list separated by colons, as OpenSSL reads it).
QString defaultCertificateFile()
{
    const QByteArray set = qgetenv(X509_get_default_cert_file_env());
    return QFile::decodeName(set.isEmpty() ? QByteArray(X509_get_default_cert_file()) : set);
}

QStringList defaultCertificateFolders()
{
    const QByteArray set = qgetenv(X509_get_default_cert_dir_env());
    return QFile::decodeName(set.isEmpty() ? QByteArray(X509_get_default_cert_dir()) : set)
        .split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

// The files to read, each once however many names lead to it: the certificate file,
// then the PEM files of the folders (a folder names each root by its hash, as a link to
// a file of the system's store, and often holds the whole store as one file as well;
// the certificate file is most often that store again).
QStringList rootCertificateFiles()
{
    QStringList files;
    QSet<QString> seen;
    const auto add = [&](const QString& path) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (!canonical.isEmpty() && !seen.contains(canonical)) {
            seen.insert(canonical);
            files << canonical;
        }
    };
    add(defaultCertificateFile());
    for (const QString& folder : defaultCertificateFolders()) {
        const QDir dir(folder);
        const QStringList names =
            dir.entryList({QStringLiteral("*.pem"), QStringLiteral("*.crt")}, QDir::Files, QDir::Name);
        for (const QString& name : names)
            add(dir.filePath(name));
    }
    return files;
}

} // namespace

QList<QSslCertificate> platformRootCertificates(const BeforeEachCertificate& beforeEach)
{
    QList<QSslCertificate> roots;
    // A folder's files mostly repeat the certificate file's roots word for word: each
    // text is parsed once, which halves the work.
    QSet<QByteArray> read;
    for (const QString& path : rootCertificateFiles()) {
        // A file that cannot be read adds nothing, as for the TLS library itself.
        const RegularFileRead file = readRegularFile(path);
        if (file.wasRead())
            roots += certificatesOfPem(file.bytes, beforeEach, &read);
    }
    return roots;
}

} // namespace kestrovin
