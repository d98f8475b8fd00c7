#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QSslCertificate>

#include <functional>

namespace kestrovin {

// Runs before each certificate is parsed; it may throw to end the read there.
using BeforeEachCertificate = std::function<void()>;

// Every certificate of a PEM bundle, parsed one at a time so that `beforeEach` is heard
// between them. A certificate that does not parse is left out, as in a bundle parsed
// at once. With `alreadyRead`, a certificate whose text is in it is not parsed again, and
// each one parsed is added to it.
QList<QSslCertificate> certificatesOfPem(const QByteArray& pem, const BeforeEachCertificate& beforeEach,
                                         QSet<QByteArray>* alreadyRead = nullptr);

// The root certificates the platform trusts, read one file and one certificate at a
// time: with the sanitizers, or on a busy machine, the whole store takes seconds, and a
// program that no longer needs it should not have to wait for all of it.
QList<QSslCertificate> platformRootCertificates(const BeforeEachCertificate& beforeEach);

} // namespace kestrovin
