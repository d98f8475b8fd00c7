#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kestrovin {

// The certificate authorities that HTTPS servers are verified against, for the whole
// process. Until one is installed the platform's roots apply. Every HttpClient reads the
// installed trust when it sends, so clients made before install() follow it too.
class HttpsTrust {
public:
    // Thrown when a trust cannot be built from what was given.
    class Refused : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Thrown by a build whose stop was asked for before it finished.
    class Stopped : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    // Asked between the steps of a build (each certificate read, the platform's roots):
    // true ends the build with Stopped. A full bundle with the platform's roots takes
    // seconds on a slow machine, and the program that no longer needs it waits for it.
    using StopCheck = std::function<bool()>;

    // Builds a trust from CA certificates, on top of the platform's roots or alone. A
    // certificate already in the list (the platform's roots often hold the same bundle)
    // is trusted once. Refuses an empty list and null certificates; everything else about a certificate
    // is judged by the TLS library during the handshake.
    static HttpsTrust fromCertificates(QList<QSslCertificate> authorities, bool withPlatformRoots,
                                       const StopCheck& stop = {});
    // The same from a PEM bundle, read one certificate at a time; refuses a bundle that
    // holds no certificate.
    static HttpsTrust fromPem(const QByteArray& pem, bool withPlatformRoots, const StopCheck& stop = {});

    // Makes this the trust of every request of the process from now on.
    static void install(const HttpsTrust& trust);
    static std::optional<HttpsTrust> installed();
    // Bumped by every install, so clients can drop connections verified under an older trust.
    static quint64 generation();
    // Back to the platform's roots. The app never does this; tests do.
    static void uninstall();

    // Marks a trust as being built: HTTPS requests sent until it settles wait for it
    // rather than go out under the platform's roots alone. Settles when the last
    // SetUp object ends, whether or not a trust was installed.
    class SetUp {
    public:
        SetUp();
        ~SetUp();
        SetUp(const SetUp&) = delete;
        SetUp& operator=(const SetUp&) = delete;
    };
    // Returns at once when no trust is being built, else when it settles.
    static QCoro::Task<> settled();
    static bool settling();

    const QList<QSslCertificate>& authorities() const;
    bool withPlatformRoots() const;
    // The TLS configuration requests are sent with under this trust.
    const QSslConfiguration& configuration() const;

private:
    struct State;
    explicit HttpsTrust(std::shared_ptr<const State> state);
    std::shared_ptr<const State> m_state;
};

} // namespace kestrovin
