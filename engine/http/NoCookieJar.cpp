/*
 * Stands in for Qt's cookie jar so that no cookie is ever stored or sent.
 */
#include "engine/http/NoCookieJar.h"

namespace kestrovin {

QList<QNetworkCookie> NoCookieJar::cookiesForUrl(const QUrl&) const
{
    return {};
}

bool NoCookieJar::setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&)
{
    // Reports every cookie as not stored.
    return false;
}

bool NoCookieJar::insertCookie(const QNetworkCookie&)
{
    return false;
}

bool NoCookieJar::updateCookie(const QNetworkCookie&)
{
    return false;
}

} // namespace kestrovin
