/*
 * Returns the part after the last slash, or the whole path.
 */
#include "engine/platform/FolderWatchEvent.h"

namespace kestrovin {

QString FolderWatchEvent::fileName() const
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace kestrovin
