#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace kestrovin {

// The random id of this installation, kept in "installation.json" in the
// application-support folder. Getting it never fails: when nothing usable is stored a
// new id is made, and when it cannot be stored it lives in memory only.
class InstallationIdStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The id, never empty; the first call reads or makes it, later calls answer at once.
    QCoro::Task<QString> getInstallationId();
    const std::optional<QString>& cachedId() const { return m_cachedId; }

    // "installation.json" in the application-support folder; none when the folder
    // cannot be found or created.
    static QCoro::Task<std::optional<QString>> installationIdFile();
    // The stored id; none for a missing, unreadable or malformed file.
    static QCoro::Task<std::optional<QString>> readInstallationId();
    // Stores the id through "<file>.tmp"; a failure ends the write silently.
    static QCoro::Task<> writeInstallationId(QString id);
    // 32 lowercase hexadecimal digits from 16 cryptographically random bytes.
    static QString generateInstallationId();

private:
    std::optional<QString> m_cachedId;
};

} // namespace kestrovin
