/*
 * Orders the verified completions for the showcase. The library pass keeps library order, and the
 * games outside the library get a fallback name and are sorted with comparePlatinumNames.
 */
#include "app/sync/library/PlatinumList.h"

#include "app/sync/library/LibraryList.h"

#include <QSet>

#include <algorithm>

namespace kestrovin {

bool comparePlatinumNames(const QString& a, const QString& b)
{
    // QString's operator< compares UTF-16 code units, so "Zeta" sorts before "alpha".
    return a < b;
}

QList<OwnedGame> platinumGames(const QMap<int, QString>& verified, const QList<OwnedGame>& library,
                               const QList<InstalledGame>& installedGames)
{
    // With no verified games the library is not scanned at all.
    if (verified.isEmpty())
        return {};
    QList<OwnedGame> games;
    QSet<int> inLibrary;
    for (const OwnedGame& game : library) {
        inLibrary.insert(game.appid);
        if (verified.contains(game.appid))
            games.append(game);
    }
    QList<OwnedGame> outside;
    for (auto it = verified.cbegin(); it != verified.cend(); ++it) {
        if (inLibrary.contains(it.key()))
            continue;
        QString name = it.value();
        if (name.isEmpty())
            name = installedGameName(installedGames, it.key());
        if (name.isEmpty())
            name = QString::number(it.key());
        outside.append(OwnedGame{it.key(), name, 0, true});
    }
    // The map is in app id order, so a stable sort leaves equal names by app id.
    std::stable_sort(outside.begin(), outside.end(),
                     [](const OwnedGame& a, const OwnedGame& b) { return comparePlatinumNames(a.name, b.name); });
    games.append(outside);
    return games;
}

} // namespace kestrovin
