/*
 * Builds immutable trust states from CA certificates, alone or on top of the platform's roots, and
 * keeps one as the process-wide installed trust behind a mutex, with a generation counter bumped
 * on each change. A build checks its StopCheck between steps and throws Stopped when asked. SetUp
 * objects count the builds under way: the first opens a shared promise, the last finishes it, and
 * settled() awaits that future.
 */
#include "engine/http/HttpsTrust.h"

#include "engine/http/PlatformRootCertificates.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QSet>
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
// Atomic so generation() reads it without the mutex; it is only bumped under installedMutex, by
// one for each install or uninstall.
std::atomic<quint64> installedGeneration{0};

// The set-ups under way and the future that ends with the last of them.
std::mutex setUpMutex;
int setUpsRunning = 0;
// Holds a promise only while setUpsRunning is above zero; setUpFuture keeps the last future after
// the reset, already finished.
std::optional<QPromise<void>> setUpPromise;
QFuture<void> setUpFuture;

QList<QSslCertificate> withoutRepeats(const QList<QSslCertificate>& certificates)
{
    QList<QSslCertificate> unique;
    unique.reserve(certificates.size());
    // Keeps the first copy of each certificate in its place: [A, B, A] gives [A, B].
    QSet<QSslCertificate> seen;
    seen.reserve(certificates.size());
    for (const QSslCertificate& certificate : certificates) {
        if (seen.contains(certificate))
            continue;
        seen.insert(certificate);
        unique << certificate;
    }
    return unique;
}

void stopIfAsked(const HttpsTrust::StopCheck& stop)
{
    // An empty StopCheck never stops a build.
    if (stop && stop())
        throw HttpsTrust::Stopped("the trust was no longer needed");
}

} // namespace

HttpsTrust::HttpsTrust(std::shared_ptr<const State> state)
    : m_state(std::move(state))
{
}

HttpsTrust HttpsTrust::fromCertificates(QList<QSslCertificate> authorities, bool withPlatformRoots,
                                        const StopCheck& stop)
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
    if (withPlatformRoots) {
        // Checked before the platform's roots are loaded, as that load can take seconds; the
        // lambda checks again between its steps.
        stopIfAsked(stop);
        trusted = platformRootCertificates([&stop] { stopIfAsked(stop); });
    }
    // The platform's roots come first, so a given authority that is also a root keeps the root's
    // place in the list.
    trusted += authorities;
    state->configuration = QSslConfiguration::defaultConfiguration();
    state->configuration.setCaCertificates(withoutRepeats(trusted));
    return HttpsTrust(std::move(state));
}

HttpsTrust HttpsTrust::fromPem(const QByteArray& pem, bool withPlatformRoots, const StopCheck& stop)
{
    // A bundle that yields no certificate reaches the empty-list check in fromCertificates and is
    // refused there.
    return fromCertificates(certificatesOfPem(pem, [&stop] { stopIfAsked(stop); }), withPlatformRoots, stop);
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

HttpsTrust::SetUp::SetUp()
{
    std::lock_guard lock(setUpMutex);
    // Only the first of overlapping SetUps opens the promise; later ones share its future until
    // the count is back at zero.
    if (setUpsRunning++ == 0) {
        setUpPromise.emplace();
        setUpPromise->start();
        setUpFuture = setUpPromise->future();
    }
}

HttpsTrust::SetUp::~SetUp()
{
    std::lock_guard lock(setUpMutex);
    if (--setUpsRunning == 0) {
        // Finishing wakes every settled() waiter before the promise is dropped.
        setUpPromise->finish();
        setUpPromise.reset();
    }
}

bool HttpsTrust::settling()
{
    std::lock_guard lock(setUpMutex);
    return setUpsRunning > 0;
}

QCoro::Task<> HttpsTrust::settled()
{
    QFuture<void> future;
    {
        std::lock_guard lock(setUpMutex);
        if (setUpsRunning == 0)
            co_return;
        // The future is copied under the lock and awaited outside it, so a SetUp ending meanwhile
        // can take the mutex and finish it.
        future = setUpFuture;
    }
    co_await future;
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
