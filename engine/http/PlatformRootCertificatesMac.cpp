#include "engine/http/PlatformRootCertificates.h"

#include <QSslConfiguration>

namespace kestrovin {

// The keychain's roots come in one call of Qt's, quick there; the read can end only
// before it.
QList<QSslCertificate> platformRootCertificates(const BeforeEachCertificate& beforeEach)
{
    if (beforeEach)
        beforeEach();
    return QSslConfiguration::systemCaCertificates();
}

} // namespace kestrovin
