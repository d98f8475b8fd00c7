#include "app/core/InstallationIdStore.h"

#include "app/core/ApplicationSupportFolder.h"
#include "app/core/AtomicFileWrite.h"
#include "app/core/JsonRead.h"
#include "app/core/OrderedJson.h"
#include "engine/async/BackgroundWorker.h"
#include "engine/platform/RegularFileRead.h"

#include <QDir>
#include <QPointer>
#include <QRandomGenerator>

namespace kestrovin {

namespace {

const QString idKey = QStringLiteral("installationId");

std::optional<QString> readInstallationIdFile(const QString& path)
{
    // A missing or unreadable file (a named pipe or a folder in its place among them)
    // holds no id; a new one replaces it.
    const RegularFileRead file = readRegularFile(path);
    if (!file.wasRead())
        return std::nullopt;
    try {
        const QJsonValue id = json::parseObject(file.bytes).value(idKey);
        if (id.isString() && !id.toString().isEmpty())
            return id.toString();
    } catch (const JsonFormatError&) {
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<QString> InstallationIdStore::getInstallationId()
{
    // A copy: QCoro's co_return moves from a non-const lvalue.
    if (m_cachedId)
        co_return QString(*m_cachedId);
    QPointer<InstallationIdStore> self(this);
    if (const auto stored = co_await readInstallationId()) {
        if (self)
            self->m_cachedId = *stored;
        co_return *stored;
    }
    const QString id = generateInstallationId();
    co_await writeInstallationId(id);
    if (self)
        self->m_cachedId = id;
    co_return id;
}

QCoro::Task<std::optional<QString>> InstallationIdStore::installationIdFile()
{
    try {
        const QString folder = co_await applicationSupportFolder();
        co_return QDir(folder).filePath(QStringLiteral("installation.json"));
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> InstallationIdStore::readInstallationId()
{
    const auto path = co_await installationIdFile();
    if (!path)
        co_return std::nullopt;
    // Read in a worker, off the UI thread.
    auto reading = runInBackgroundWorker([file = *path] { return readInstallationIdFile(file); });
    std::optional<QString> id = co_await std::move(reading);
    co_return id;
}

QCoro::Task<> InstallationIdStore::writeInstallationId(QString id)
{
    const auto path = co_await installationIdFile();
    if (!path)
        co_return;
    const QByteArray bytes = OrderedJson::object().insert(idKey, id).toCompactJson();
    try {
        co_await writeFileAtomicallyInBackground(*path, bytes);
    } catch (const std::exception&) {
        // The id then lives for this run only; the next start makes another.
    }
}

QString InstallationIdStore::generateInstallationId()
{
    QString id;
    id.reserve(32);
    for (int i = 0; i < 16; ++i)
        id += QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(256), 2, 16, QLatin1Char('0'));
    return id;
}

} // namespace kestrovin
