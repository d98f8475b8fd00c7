#pragma once

#include "app/core/model/CaTrustMode.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace kestrovin {

// "assets/ca/cacert.pem" beside the program.
QString caBundlePath();

// Installs the app's CA bundle as the process-wide HTTPS trust, on top of the
// platform's roots when the TLS library takes that, else alone. Never fails: a missing
// or unusable bundle leaves the platform's trust store in charge.
QCoro::Task<CaTrustMode> setUpHttpsTrust();
// The same with the bundle read from another place (tests).
QCoro::Task<CaTrustMode> setUpHttpsTrustFrom(QString bundlePath);

} // namespace kestrovin
