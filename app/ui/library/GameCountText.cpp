/*
 * Formats a game count, using the singular only for exactly one.
 */
#include "app/ui/library/GameCountText.h"

namespace kestrovin {

QString gameCountText(qint64 count)
{
    return count == 1 ? QStringLiteral("1 game") : QStringLiteral("%1 games").arg(count);
}

} // namespace kestrovin
