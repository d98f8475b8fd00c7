/*
 * Forwards each hand-driven call straight to the matching report method of the base watch, so a
 * test alone decides when a change, a failure or the end of the watch is reported.
 */
#include "tests/support/FakeFolderWatch.h"

namespace kestrovin {

FakeFolderWatch::FakeFolderWatch(QString folder, QObject* parent)
    : FolderWatch(std::move(folder), parent)
{
}

void FakeFolderWatch::sendChange(const QString& name, FolderWatchEvent::Kind kind)
{
    reportChange(kind, name);
}

void FakeFolderWatch::sendFailure(const QString& message)
{
    reportFailure(message);
}

void FakeFolderWatch::sendEnd(EndCause cause)
{
    reportEnd(cause);
}

} // namespace kestrovin
