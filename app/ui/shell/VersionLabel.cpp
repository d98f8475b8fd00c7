/*
 * Shows the app version from the container as a muted small label, hidden while empty.
 */
#include "app/ui/shell/VersionLabel.h"

#include "app/core/AppVersion.h"
#include "engine/state/HolderWatcher.h"

namespace kestrovin {

QString versionText(const QString& version)
{
    return QStringLiteral("v") + version;
}

VersionLabel::VersionLabel(Container& container, QWidget* parent)
    : TextLabel(QString(), TypeRole::small, &AppPalette::textMuted, parent)
    , m_watcher(new HolderWatcher(container, [this] { refresh(); }, this))
{
    // Fills the label once at construction rather than waiting for the first change.
    m_watcher->refreshNow();
}

void VersionLabel::refresh()
{
    const QString version = m_watcher->watch(appVersionProvider).version;
    setText(version.isEmpty() ? QString() : versionText(version));
    setVisible(!version.isEmpty());
}

} // namespace kestrovin
