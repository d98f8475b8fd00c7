/*
 * Asks the host's standard-dirs channel for the application-support path, checks the answer and
 * creates the folder, reporting each failure as a StorageError.
 */
#include "app/core/ApplicationSupportFolder.h"

#include "app/core/StorageError.h"
#include "engine/channels/ChannelNames.h"
#include "engine/channels/MethodChannel.h"

#include <QDir>

namespace kestrovin {

QCoro::Task<QString> applicationSupportFolder()
{
    const MethodChannel channel(QString::fromLatin1(channels::standardDirs));
    QVariant answer;
    try {
        answer = co_await channel.invoke(QStringLiteral("applicationSupport"));
    } catch (const PlatformException& error) {
        // Only platform failures are translated here; any other exception from the call passes
        // through unchanged.
        throw StorageError(QStringLiteral("application-support folder unknown: %1").arg(error.error().message));
    }
    const QString path = answer.toString();
    // The type is checked as well as the text, because a non-string answer could still convert to
    // text.
    if (answer.typeId() != QMetaType::QString || path.isEmpty())
        throw StorageError(QStringLiteral("application-support folder unknown"));
    if (!QDir().mkpath(path))
        throw StorageError(QStringLiteral("application-support folder cannot be created"));
    co_return QDir::cleanPath(path);
}

} // namespace kestrovin
