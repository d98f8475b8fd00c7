/*
 * Picks the account Steam last signed in with from the text of loginusers.vdf, and turns a
 * SteamID64 text into the account id that names that account's userdata folder.
 */
#include "app/steam/local/SteamAccount.h"

#include "app/steam/local/KeyValue.h"
#include "app/steam/local/SteamInteger.h"
#include "app/steam/local/TextVdfParser.h"

namespace kestrovin {

namespace {
constexpr qint64 steamId64Base = 76561197960265728LL;
}

std::optional<QString> readMostRecentUser(const QString& loginUsersText)
{
    const auto root = tryParseTextVdf(QStringLiteral("loginusers.vdf"), loginUsersText);
    const KeyValueMap* users = root ? root->findMap(QStringLiteral("users")) : nullptr;
    if (!users || users->isEmpty())
        return std::nullopt;
    for (const auto& [steamId, user] : *users) {
        const KeyValueMap* userMap = user.asMap();
        const auto mostRecent = userMap ? userMap->findText(QStringLiteral("MostRecent")) : std::nullopt;
        // Only the exact text "1" counts, and the first user so marked wins.
        if (mostRecent && *mostRecent == QStringLiteral("1"))
            return steamId;
    }
    // No user is marked, so the first entry is taken; users is known not to be empty here.
    return users->at(0).first;
}

std::optional<qint64> toAccountId(const QString& steamId64)
{
    const auto value = parseSteamInteger(steamId64);
    if (!value || *value <= steamId64Base)
        return std::nullopt;
    // For example, "76561197960265729" gives 1, while the base itself gives none.
    return *value - steamId64Base;
}

} // namespace kestrovin
