#pragma once

#include "engine/platform/FolderWatch.h"

namespace kestrovin {

// A folder watch that tests drive by hand. Unlike the platform's watches it emits at
// once, from inside the call, so a test sees the effect when the call returns.
class FakeFolderWatch final : public FolderWatch {
    Q_OBJECT
public:
    explicit FakeFolderWatch(QString folder, QObject* parent = nullptr);

    // The entry's name is joined to the folder as the platform's watches do.
    void sendChange(const QString& name, FolderWatchEvent::Kind kind = FolderWatchEvent::Kind::modified);
    void sendFailure(const QString& message);
    void sendEnd(EndCause cause = EndCause::watchBroken);
};

} // namespace kestrovin
