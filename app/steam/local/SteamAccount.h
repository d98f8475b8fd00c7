#pragma once

#include <QString>

#include <optional>

namespace kestrovin {

// The SteamID64 that "loginusers.vdf" marks "MostRecent" "1", else its first account;
// the key exactly as the file spells it. A malformed file is logged and gives none.
std::optional<QString> readMostRecentUser(const QString& loginUsersText);

// The 32-bit account id of a SteamID64 text (the id minus 76561197960265728); none
// for a text that is not an integer or a value not above that base.
std::optional<qint64> toAccountId(const QString& steamId64);

} // namespace kestrovin
