/*
 * Reads and writes the coverage index. Reading keeps the struct's defaults for missing members and
 * hands each entry to contentIndexEntryFromJson; writing emits version, then games.
 */
#include "app/content/ContentIndex.h"

#include "app/core/JsonRead.h"
#include "app/core/OrderedJson.h"

#include <QJsonArray>

namespace kestrovin {

ContentIndex contentIndexFromJson(const QJsonObject& object)
{
    ContentIndex index;
    index.version = json::optionalClampedIntegerOf<int>(object, QStringLiteral("version")).value_or(index.version);
    // When "games" is missing or not an array, the list stays empty and the document is not
    // refused.
    if (const auto games = json::optionalValue(object, QStringLiteral("games")); games && games->isArray()) {
        for (const QJsonValue& element : games->toArray()) {
            if (element.isObject())
                index.games.append(contentIndexEntryFromJson(element.toObject()));
        }
    }
    return index;
}

QByteArray contentIndexToJson(const ContentIndex& index)
{
    OrderedJson games = OrderedJson::array();
    for (const ContentIndexEntry& entry : index.games)
        games.append(contentIndexEntryToJson(entry));
    OrderedJson object = OrderedJson::object();
    object.insert(QStringLiteral("version"), index.version);
    object.insert(QStringLiteral("games"), std::move(games));
    return object.toCompactJson();
}

} // namespace kestrovin
