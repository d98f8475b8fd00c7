#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <limits>

struct stat;

namespace kestrovin {

// One whole read of a local file, as every reader of the program's and Steam's files
// makes it. Only a regular file (or a link to one) is read. A named pipe, a device, a
// socket or a folder in its place counts as unreadable, and opening it never waits: a
// pipe without a writer would otherwise hold the reader, and with it a pooled worker or
// the UI thread, for good.
struct RegularFileRead {
    enum class Outcome { read, missing, unreadable };

    Outcome outcome = Outcome::missing;
    QByteArray bytes;   // the whole content, when read
    QDateTime modified; // the modification time of the file that was read (UTC)
    QString reason;     // why not, when missing or unreadable, in the system's words

    bool wasRead() const { return outcome == Outcome::read; }
};

// Reads the file at `path` whole. A name that does not exist (nor does its folder, nor
// the target of a link) is missing; every other failure is unreadable. A file of more
// than `sizeLimit` bytes is unreadable too, and is then read no further than the limit
// (not at all when its size says so). Meant for worker threads as well as the UI
// thread: it takes no locks and keeps no state.
RegularFileRead readRegularFile(const QString& path, qint64 sizeLimit = std::numeric_limits<qint64>::max());

// The modification time that stat() or fstat() gave, to the millisecond, in UTC.
QDateTime modifiedTimeOf(const struct stat& info);

} // namespace kestrovin
