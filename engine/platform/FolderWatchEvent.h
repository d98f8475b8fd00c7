#pragma once

#include <QString>

namespace kestrovin {

// One change of an entry directly inside a watched folder.
struct FolderWatchEvent {
    enum class Kind {
        created,
        modified, // contents written, or attributes changed
        movedIn,  // renamed into the folder or within it (path is the new name)
        deleted,  // removed, or renamed out of the folder
    };

    Kind kind = Kind::modified;
    // The folder's path joined with the entry's name.
    QString path;

    QString fileName() const;

    friend bool operator==(const FolderWatchEvent&, const FolderWatchEvent&) = default;
};

} // namespace kestrovin
