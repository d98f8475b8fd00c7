#pragma once

#include <QDateTime>
#include <QString>

namespace kestrovin {

// One token minted by the session server. The token is a credential: it goes into the
// "authorization" header of requests to the content server and nowhere else (no log
// line, no exception text).
struct ProxySessionToken {
    QString accessToken; // never empty
    QDateTime expiresAt; // wall-clock time (UTC)

    friend bool operator==(const ProxySessionToken&, const ProxySessionToken&) = default;
};

} // namespace kestrovin
