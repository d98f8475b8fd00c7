#include "app/content/ContentIndexEntry.h"

#include "app/content/ContentJson.h"

namespace kestrovin {

using namespace contentjson;

ContentIndexEntry contentIndexEntryFromJson(const QJsonObject& object)
{
    ContentIndexEntry entry;
    if (const auto value = member(object, QStringLiteral("appId")))
        entry.appId = toInt(*value, QStringLiteral("appId"));
    if (const auto value = member(object, QStringLiteral("coverageStatus"), QStringLiteral("status")))
        entry.coverageStatus = toText(*value, QStringLiteral("coverageStatus"));
    if (const auto value = member(object, QStringLiteral("hash")))
        entry.hash = toText(*value, QStringLiteral("hash"));
    if (const auto value = member(object, QStringLiteral("hasHints")))
        entry.hasHints = toBool(*value, QStringLiteral("hasHints"));
    if (const auto value = member(object, QStringLiteral("missableCount")))
        entry.missableCount = toInt(*value, QStringLiteral("missableCount"));
    if (const auto value = member(object, QStringLiteral("hintsCount")))
        entry.hintsCount = toInt(*value, QStringLiteral("hintsCount"));
    return entry;
}

QByteArray contentIndexEntryToJson(const ContentIndexEntry& entry)
{
    return encodeObject({
        {QStringLiteral("appId"), encodeInt(entry.appId)},
        {QStringLiteral("coverageStatus"), encodeText(entry.coverageStatus)},
        {QStringLiteral("hash"), encodeText(entry.hash)},
        {QStringLiteral("hasHints"), encodeBool(entry.hasHints)},
        {QStringLiteral("missableCount"), encodeInt(entry.missableCount)},
        {QStringLiteral("hintsCount"), encodeInt(entry.hintsCount)},
    });
}

} // namespace kestrovin
