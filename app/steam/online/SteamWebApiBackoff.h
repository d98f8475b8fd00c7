#pragma once

#include <QString>

#include <stdexcept>

namespace kestrovin {

// The Web API client is holding back after a failure; nothing was sent.
class SteamWebApiBackoff : public std::runtime_error {
public:
    explicit SteamWebApiBackoff(QString reason)
        : std::runtime_error(QStringLiteral("Steam Web API is in backoff after %1").arg(reason).toStdString())
        , m_reason(std::move(reason))
    {
    }

    const QString& reason() const { return m_reason; }

private:
    QString m_reason;
};

} // namespace kestrovin
