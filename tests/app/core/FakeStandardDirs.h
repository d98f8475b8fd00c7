#pragma once

#include "engine/channels/ChannelNames.h"
#include "engine/channels/ChannelRegistry.h"
#include "engine/channels/MethodChannel.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace kestrovin::test {

// A channel registry whose standard-directories channel names a folder inside a
// temporary folder (not yet created), or answers null when the folder is unknown.
class FakeStandardDirs {
public:
    FakeStandardDirs()
        : m_registry(std::make_unique<ChannelRegistry>())
    {
        m_supportPath = m_root.filePath(QStringLiteral("Application Support/Kestrovin"));
        const QString channel = QString::fromLatin1(channels::standardDirs);
        MethodTable table;
        table.onSync(QStringLiteral("applicationSupport"),
                     [this](const MethodCall&) { return m_known ? QVariant(m_supportPath) : QVariant(); });
        m_registry->registrarFor(QStringLiteral("StandardDirs"))->setMethodHandler(channel, table.handler(channel));
        ChannelRegistry::setInstance(m_registry.get());
    }
    ~FakeStandardDirs() { ChannelRegistry::setInstance(nullptr); }

    QString supportPath() const { return m_supportPath; }
    QString file(const QString& name) const { return QDir(m_supportPath).filePath(name); }
    void setUnknown() { m_known = false; }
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
    bool m_known = true;
};

} // namespace kestrovin::test
