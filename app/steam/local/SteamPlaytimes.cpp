/*
 * Pulls the minutes played per app out of localconfig.vdf. It walks a fixed chain of keys down to
 * the apps block and reads each app's Playtime. parseTextVdf is called directly, so a malformed
 * file throws instead of giving an empty result.
 */
#include "app/steam/local/SteamPlaytimes.h"

#include "app/steam/local/KeyValue.h"
#include "app/steam/local/SteamInteger.h"
#include "app/steam/local/TextVdfParser.h"

namespace kestrovin {

QHash<qint64, qint64> parseLocalConfigPlaytimes(const QString& text)
{
    const KeyValueMap root = parseTextVdf(text);
    QHash<qint64, qint64> playtimes;
    const KeyValueMap* level = &root;
    // If any step is missing, or holds text instead of a block, the result is empty.
    for (const char* key : {"UserLocalConfigStore", "Software", "Valve", "Steam", "apps"}) {
        const KeyValue* next = level->findIgnoringCase(QString::fromLatin1(key));
        level = next ? next->asMap() : nullptr;
        if (!level)
            return playtimes;
    }
    for (const auto& [appKey, app] : *level) {
        const auto appId = parseSteamInteger(appKey);
        const KeyValueMap* appMap = app.asMap();
        // Entries whose key is not an integer, and entries whose value is text, are skipped.
        if (!appId || !appMap)
            continue;
        const KeyValue* playtime = appMap->findIgnoringCase(QStringLiteral("Playtime"));
        const auto minutesText = playtime ? playtime->asText() : std::nullopt;
        const auto minutes = minutesText ? parseSteamInteger(*minutesText) : std::nullopt;
        // Negative and non-integer playtimes are left out, so such an app is absent from the map
        // rather than mapped to zero.
        if (minutes && *minutes >= 0)
            playtimes.insert(*appId, *minutes);
    }
    return playtimes;
}

} // namespace kestrovin
