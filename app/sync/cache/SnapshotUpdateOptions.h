#pragma once

#include <QString>

namespace kestrovin {

// The named options of a snapshot update.
struct SnapshotUpdateOptions {
    // An unlock already stored stays unlocked whatever the new list says.
    bool sticky = false;
    // Names the writer of a snapshot that the update creates; an existing snapshot
    // keeps its own.
    QString source = QStringLiteral("web");
};

} // namespace kestrovin
