#pragma once

#include <QString>
#include <QVariant>

#include <exception>

namespace kestrovin {

// What a native plug-in answers when a channel call fails.
struct PlatformError {
    QString code;
    QString message;
    QVariant details;

    friend bool operator==(const PlatformError&, const PlatformError&) = default;
};

// Thrown into the awaiting caller when a channel call ends in a PlatformError.
class PlatformException : public std::exception {
public:
    explicit PlatformException(PlatformError error);
    const PlatformError& error() const noexcept { return m_error; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    PlatformError m_error;
    QByteArray m_what;
};

namespace channel_errors {
inline constexpr auto unknownChannel = "unknown-channel";
inline constexpr auto unknownMethod = "unknown-method";
inline constexpr auto badArguments = "bad-arguments";
inline constexpr auto unavailable = "unavailable";
inline constexpr auto noAnswer = "no-answer";
inline constexpr auto handlerFailed = "handler-failed";
// The plug-in ended (the app closed) before it ran the call.
inline constexpr auto cancelled = "cancelled";
} // namespace channel_errors

} // namespace kestrovin
