#pragma once

#include "tests/support/FakeFolderWatch.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace kestrovin {

// Hands out fake watches in place of the platform's, and remembers them so a test can
// drive the one in use. Opens can be made to fail, one message per failed open, and a
// folder can be refused as the platform refuses one it may not read.
class FakeFolderWatchOpener {
public:
    FakeFolderWatchOpener();

    // The opener to pass where a FolderWatchOpener is expected. It stays valid after
    // this object is gone (it then only makes watches nobody drives).
    FolderWatchOpener opener() const;

    // The next opens throw std::runtime_error with these texts, in order.
    void failNextOpens(const QStringList& messages);
    // Every open of `folder` throws std::system_error with this error number, as the
    // platform's watch does ("cannot watch <folder>"), until allowOpens(folder).
    void refuseOpens(const QString& folder, int errorNumber);
    void allowOpens(const QString& folder);

    int openCount() const;
    // Every folder asked for, in order, refused and failed opens included.
    QStringList openedFolders() const;
    // The watch of `folder` opened last, while it lives and has not ended, else nullptr.
    FakeFolderWatch* currentOf(const QString& folder) const;
    // The most recently opened watch while it lives and has not ended, else nullptr.
    FakeFolderWatch* current() const;
    // Every watch opened so far; entries turn null as their watches are deleted.
    QList<QPointer<FakeFolderWatch>> watches() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace kestrovin
