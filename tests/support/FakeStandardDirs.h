#pragma once

#include "engine/channels/ChannelNames.h"
#include "engine/channels/ChannelRegistry.h"
#include "engine/channels/MethodChannel.h"
#include "engine/channels/PlatformError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace kestrovin::test {

// A channel registry whose standard-directories channel names a folder inside a
// temporary folder (not yet created), or answers null when the folder is unknown.
// It is the process's registry for its lifetime.
class FakeStandardDirs {
public:
    FakeStandardDirs()
        : m_registry(std::make_unique<ChannelRegistry>())
    {
        m_supportPath = m_root.filePath(QStringLiteral("Application Support/Kestrovin"));
        const QString channel = QString::fromLatin1(channels::standardDirs);
        MethodTable table;
        table.onSync(QStringLiteral("applicationSupport"), [this](const MethodCall&) {
            ++m_lookups;
            return m_known ? QVariant(m_supportPath) : QVariant();
        });
        table.onSync(QStringLiteral("downloads"), [this](const MethodCall&) {
            if (m_downloadsFails)
                throw PlatformException(PlatformError{QString::fromLatin1(channel_errors::handlerFailed),
                                                      QStringLiteral("downloads folder lookup failed"), {}});
            return m_downloadsPath.isEmpty() ? QVariant() : QVariant(m_downloadsPath);
        });
        m_registry->registrarFor(QStringLiteral("StandardDirs"))->setMethodHandler(channel, table.handler(channel));
        ChannelRegistry::setInstance(m_registry.get());
    }
    ~FakeStandardDirs() { ChannelRegistry::setInstance(nullptr); }
    FakeStandardDirs(const FakeStandardDirs&) = delete;
    FakeStandardDirs& operator=(const FakeStandardDirs&) = delete;

    QString rootPath() const { return m_root.path(); }
    QString supportPath() const { return m_supportPath; }
    QString file(const QString& name) const { return QDir(m_supportPath).filePath(name); }
    void setUnknown() { m_known = false; }
    // The Downloads folder the channel names; by default (or when empty) it answers null.
    void setDownloads(const QString& path) { m_downloadsPath = path; }
    QString downloadsPath() const { return m_downloadsPath; }
    // The Downloads query answers an error instead of a folder or null.
    void setDownloadsFails(bool fails) { m_downloadsFails = fails; }
    void setKnown(const QString& supportPath)
    {
        m_known = true;
        m_supportPath = supportPath;
    }
    // Takes the registry away (no host at all) or puts it back.
    void setRegistered(bool registered) { ChannelRegistry::setInstance(registered ? m_registry.get() : nullptr); }
    // How often the folder was asked for.
    int lookups() const { return m_lookups; }
    // A plain file where the folder should be: it can then be neither used nor created.
    void blockFolderWithFile()
    {
        QDir().mkpath(QFileInfo(m_supportPath).path());
        QFile blocker(m_supportPath);
        blocker.open(QIODevice::WriteOnly);
    }

private:
    QTemporaryDir m_root;
    std::unique_ptr<ChannelRegistry> m_registry;
    QString m_supportPath;
    QString m_downloadsPath;
    bool m_known = true;
    bool m_downloadsFails = false;
    int m_lookups = 0;
};

} // namespace kestrovin::test
