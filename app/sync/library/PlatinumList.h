#pragma once

#include "app/core/model/OwnedGame.h"
#include "app/steam/local/InstalledGame.h"

#include <QList>
#include <QMap>
#include <QString>

namespace kestrovin {

// Plain ascending order of the texts by character code: upper case before lower case,
// no locale rules, so the order is the same on every machine.
bool comparePlatinumNames(const QString& a, const QString& b);

// The verified games in showcase order: those in the library first, in library order
// and as the library lists them; then the others, named by the snapshot, else by the
// installed game, else by their app id, sorted by name.
QList<OwnedGame> platinumGames(const QMap<int, QString>& verified, const QList<OwnedGame>& library,
                               const QList<InstalledGame>& installedGames);

} // namespace kestrovin
