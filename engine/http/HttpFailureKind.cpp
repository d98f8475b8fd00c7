/*
 * Turns each HttpFailureKind into the bare name of its enumerator, for messages and logs.
 */
#include "engine/http/HttpFailureKind.h"

namespace kestrovin {

QString httpFailureKindName(HttpFailureKind kind)
{
    // Each enumerator has its own case returning its own name, so adding a kind means adding a
    // case here.
    switch (kind) {
    case HttpFailureKind::connectTimeout:
        return QStringLiteral("connectTimeout");
    case HttpFailureKind::sendTimeout:
        return QStringLiteral("sendTimeout");
    case HttpFailureKind::receiveTimeout:
        return QStringLiteral("receiveTimeout");
    case HttpFailureKind::badCertificate:
        return QStringLiteral("badCertificate");
    case HttpFailureKind::badAnswer:
        return QStringLiteral("badAnswer");
    case HttpFailureKind::cancellation:
        return QStringLiteral("cancellation");
    case HttpFailureKind::connectionError:
        return QStringLiteral("connectionError");
    case HttpFailureKind::bodyTooLarge:
        return QStringLiteral("bodyTooLarge");
    case HttpFailureKind::totalTimeout:
        return QStringLiteral("totalTimeout");
    case HttpFailureKind::other:
        return QStringLiteral("other");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer; it is
    // reported as "other".
    return QStringLiteral("other");
}

} // namespace kestrovin
