#pragma once

#include <QString>

namespace kestrovin {

// Why a request failed.
enum class HttpFailureKind {
    connectTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    badAnswer, // an answer came, with a status the request does not accept
    cancellation,
    connectionError,
    bodyTooLarge, // the answer's body is, or would be, longer than the request allows
    totalTimeout, // the whole exchange took longer than its total limit
    other,
};

// The bare value name, for example "receiveTimeout".
QString httpFailureKindName(HttpFailureKind kind);

} // namespace kestrovin
