#pragma once

#include "app/ui/kit/TextLabel.h"

namespace kestrovin {

class Container;
class HolderWatcher;

// The app's version under the sidebar, as "v1.4.0"; nothing while the version is unknown.
class VersionLabel : public TextLabel {
    Q_OBJECT

public:
    // The container must outlive the label.
    explicit VersionLabel(Container& container, QWidget* parent = nullptr);

private:
    void refresh();

    HolderWatcher* m_watcher;
};

// "v" followed by the version.
QString versionText(const QString& version);

} // namespace kestrovin
