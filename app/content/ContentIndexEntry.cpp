/*
 * Maps one coverage-index entry between JSON and the struct. On reading, a member absent from the
 * object keeps the struct's default; on writing, every field is put back under its canonical key.
 */
#include "app/content/ContentIndexEntry.h"

#include "app/core/JsonRead.h"

namespace kestrovin {

ContentIndexEntry contentIndexEntryFromJson(const QJsonObject& object)
{
    using json::optionalBool;
    using json::optionalClampedIntegerOf;
    using json::optionalString;
    ContentIndexEntry entry;
    entry.appId = optionalClampedIntegerOf<int>(object, QStringLiteral("appId")).value_or(entry.appId);
    // The status may arrive as "coverageStatus" or "status", and presentKey picks which of the two
    // is read; the writer below only emits "coverageStatus", so a round trip renames the key.
    entry.coverageStatus = optionalString(object, json::presentKey(object, QStringLiteral("coverageStatus"), QStringLiteral("status")))
                               .value_or(entry.coverageStatus);
    entry.hash = optionalString(object, QStringLiteral("hash")).value_or(entry.hash);
    entry.hasHints = optionalBool(object, QStringLiteral("hasHints")).value_or(entry.hasHints);
    entry.missableCount = optionalClampedIntegerOf<int>(object, QStringLiteral("missableCount")).value_or(entry.missableCount);
    entry.hintsCount = optionalClampedIntegerOf<int>(object, QStringLiteral("hintsCount")).value_or(entry.hintsCount);
    return entry;
}

OrderedJson contentIndexEntryToJson(const ContentIndexEntry& entry)
{
    OrderedJson object = OrderedJson::object();
    object.insert(QStringLiteral("appId"), entry.appId);
    object.insert(QStringLiteral("coverageStatus"), entry.coverageStatus);
    object.insert(QStringLiteral("hash"), entry.hash);
    object.insert(QStringLiteral("hasHints"), entry.hasHints);
    object.insert(QStringLiteral("missableCount"), entry.missableCount);
    object.insert(QStringLiteral("hintsCount"), entry.hintsCount);
    return object;
}

} // namespace kestrovin
