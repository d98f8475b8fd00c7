#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

namespace kestrovin {

// Replaces a file so that readers see either the old or the new content, never a
// half-written one, also across a power loss: the bytes go to "<path>.tmp", are flushed
// to disk, and the temporary file is renamed over the target. Throws StorageError; a
// failed write leaves the target untouched and removes the temporary file.
void writeFileAtomically(const QString& path, const QByteArray& data);

// The same on a worker thread, so that the flush never stalls the UI thread.
QCoro::Task<> writeFileAtomicallyInBackground(QString path, QByteArray data);

} // namespace kestrovin
