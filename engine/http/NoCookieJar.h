#pragma once

#include <QNetworkCookie>
#include <QNetworkCookieJar>

namespace kestrovin {

// A cookie jar that keeps nothing: no request carries a cookie from an earlier answer.
class NoCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;

    QList<QNetworkCookie> cookiesForUrl(const QUrl& url) const override;
    bool setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) override;
    bool insertCookie(const QNetworkCookie& cookie) override;
    bool updateCookie(const QNetworkCookie& cookie) override;
};

} // namespace kestrovin
