#pragma once

#include <QList>
#include <QString>

namespace kestrovin {

// One game whose curated content changed, as the content-update dialog lists it.
struct UpdatedGame {
    int appId = 0;
    QString name;
    // The name came from the player's library.
    bool inLibrary = false;

    friend bool operator==(const UpdatedGame&, const UpdatedGame&) = default;
};

// Library games first, each group by its name in lower case.
void sortUpdatedGames(QList<UpdatedGame>& games);

// "1 game updated", "<n> games updated".
QString gamesUpdatedText(qsizetype count);

} // namespace kestrovin
