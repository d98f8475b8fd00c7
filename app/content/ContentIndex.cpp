#include "app/content/ContentIndex.h"

#include "app/content/ContentJson.h"

#include <QJsonArray>

namespace kestrovin {

using namespace contentjson;

ContentIndex contentIndexFromJson(const QJsonObject& object)
{
    ContentIndex index;
    if (const auto value = member(object, QStringLiteral("version")))
        index.version = toInt(*value, QStringLiteral("version"));
    if (const auto games = member(object, QStringLiteral("games")); games && games->isArray()) {
        for (const QJsonValue& element : games->toArray()) {
            if (element.isObject())
                index.games.append(contentIndexEntryFromJson(element.toObject()));
        }
    }
    return index;
}

QByteArray contentIndexToJson(const ContentIndex& index)
{
    std::vector<QByteArray> games;
    games.reserve(static_cast<size_t>(index.games.size()));
    for (const ContentIndexEntry& entry : index.games)
        games.push_back(contentIndexEntryToJson(entry));
    return encodeObject({
        {QStringLiteral("version"), encodeInt(index.version)},
        {QStringLiteral("games"), encodeList(games)},
    });
}

} // namespace kestrovin
