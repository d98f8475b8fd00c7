#pragma once

#include "tests/support/FakeFolderWatch.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace kestrovin {

// Hands out fake watches in place of the platform's, and remembers them so a test can
// drive the one in use. Opens can be made to fail, one message per failed open.
class FakeFolderWatchOpener {
public:
    FakeFolderWatchOpener();

    // The opener to pass where a FolderWatchOpener is expected. It stays valid after
    // this object is gone (it then only makes watches nobody drives).
    FolderWatchOpener opener() const;

    // The next opens throw std::runtime_error with these texts, in order.
    void failNextOpens(const QStringList& messages);

    int openCount() const;
    QStringList openedFolders() const;
    // The most recently opened watch while it lives and has not ended, else nullptr.
    FakeFolderWatch* current() const;
    // Every watch opened so far; entries turn null as their watches are deleted.
    QList<QPointer<FakeFolderWatch>> watches() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace kestrovin
