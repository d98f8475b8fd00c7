#include "engine/http/HttpsTrust.h"

#include <QSsl>

#include <atomic>
#include <mutex>

namespace kestrovin {

struct HttpsTrust::State {
    QList<QSslCertificate> authorities;
    bool withPlatformRoots = false;
    QSslConfiguration configuration;
};

namespace {

std::mutex installedMutex;
std::optional<HttpsTrust> installedTrust;
std::atomic<quint64> installedGeneration{0};

} // namespace

HttpsTrust::HttpsTrust(std::shared_ptr<const State> state)
    : m_state(std::move(state))
{
}

HttpsTrust HttpsTrust::fromCertificates(QList<QSslCertificate> authorities, bool withPlatformRoots)
{
    if (authorities.isEmpty())
        throw Refused("no certificate authority given");
    for (const QSslCertificate& certificate : authorities) {
        if (certificate.isNull())
            throw Refused("a certificate authority is unreadable");
    }
    auto state = std::make_shared<State>();
    state->authorities = authorities;
    state->withPlatformRoots = withPlatformRoots;
    // Setting the list also stops Qt from loading platform roots on demand, so a trust
    // without them really trusts the given authorities alone.
    QList<QSslCertificate> trusted;
    if (withPlatformRoots)
        trusted = QSslConfiguration::systemCaCertificates();
    trusted += authorities;
    state->configuration = QSslConfiguration::defaultConfiguration();
    state->configuration.setCaCertificates(trusted);
    return HttpsTrust(std::move(state));
}

HttpsTrust HttpsTrust::fromPem(const QByteArray& pem, bool withPlatformRoots)
{
    return fromCertificates(QSslCertificate::fromData(pem, QSsl::Pem), withPlatformRoots);
}

void HttpsTrust::install(const HttpsTrust& trust)
{
    std::lock_guard lock(installedMutex);
    installedTrust = trust;
    ++installedGeneration;
}

std::optional<HttpsTrust> HttpsTrust::installed()
{
    std::lock_guard lock(installedMutex);
    return installedTrust;
}

quint64 HttpsTrust::generation()
{
    return installedGeneration.load();
}

void HttpsTrust::uninstall()
{
    std::lock_guard lock(installedMutex);
    installedTrust.reset();
    ++installedGeneration;
}

const QList<QSslCertificate>& HttpsTrust::authorities() const
{
    return m_state->authorities;
}

bool HttpsTrust::withPlatformRoots() const
{
    return m_state->withPlatformRoots;
}

const QSslConfiguration& HttpsTrust::configuration() const
{
    return m_state->configuration;
}

} // namespace kestrovin
