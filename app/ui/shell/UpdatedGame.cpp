/*
 * Orders the updated-games list and words its count.
 */
#include "app/ui/shell/UpdatedGame.h"

#include <algorithm>

namespace kestrovin {

void sortUpdatedGames(QList<UpdatedGame>& games)
{
    // Stable sort, so games with names equal in lower case keep their incoming order.
    std::stable_sort(games.begin(), games.end(), [](const UpdatedGame& a, const UpdatedGame& b) {
        if (a.inLibrary != b.inLibrary)
            return a.inLibrary;
        return a.name.toLower() < b.name.toLower();
    });
}

QString gamesUpdatedText(qsizetype count)
{
    if (count == 1)
        return QStringLiteral("1 game updated");
    return QStringLiteral("%1 games updated").arg(count);
}

} // namespace kestrovin
