#pragma once

#include <QHash>
#include <QString>

namespace kestrovin {

// App id to minutes played, from the player's "localconfig.vdf"
// (UserLocalConfigStore/Software/Valve/Steam/apps/<id>/Playtime). Steam changed the
// letter case of these keys over the years, so each step also takes a key that differs
// only in case. Throws FormatError.
QHash<qint64, qint64> parseLocalConfigPlaytimes(const QString& text);

} // namespace kestrovin
