/*
 * Converts AppSettings to and from its JSON form and applies partial changes. settingsFromJson
 * fills each missing field with a default. settingsToJson writes every field in a fixed key order.
 * copyWithSettings lays the given Changes over a copy. The two id lists are kept as ordered sets:
 * idSetFromJson does this on read, and withAppId when a caller adds to them.
 */
#include "app/core/AppSettings.h"

#include "app/core/JsonRead.h"

#include <QSet>

#include <limits>

namespace kestrovin {

namespace {

// An absent key gives an empty list. Each element is read as an integer in int's range, and
// repeats are dropped keeping the first position, so [5, 3, 5] reads as [5, 3].
QList<int> idSetFromJson(const QJsonObject& object, const QString& key)
{
    QList<int> ids;
    if (const auto array = json::optionalArray(object, key)) {
        // The ids seen so far, so that a long list costs one look-up an element rather
        // than a walk through the list.
        QSet<int> seen;
        // Reserving for the array's size avoids rehashing as ids are added.
        seen.reserve(array->size());
        for (const QJsonValue& element : *array) {
            const auto id = int(json::integerElement(element, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max(), key));
            if (!seen.contains(id)) {
                seen.insert(id);
                ids.append(id);
            }
        }
    }
    return ids;
}

OrderedJson idSetToJson(const QList<int>& ids)
{
    OrderedJson array = OrderedJson::array();
    for (const int id : ids)
        array.append(id);
    return array;
}

template<typename E>
E enumOrDefault(const QJsonObject& object, const QString& key, E fallback)
{
    const QJsonValue value = object.value(key);
    // A non-string value and a string naming no member both give the fallback, so a stale filter
    // or theme name does not fail the whole load.
    return value.isString() ? enumFromValueName<E>(value.toString()).value_or(fallback) : fallback;
}

} // namespace

AppSettings copyWithSettings(const AppSettings& settings, const AppSettings::Changes& changes)
{
    AppSettings copy = settings;
    copy.hideGuaranteed = changes.hideGuaranteed.value_or(settings.hideGuaranteed);
    copy.libraryFilter = changes.libraryFilter.value_or(settings.libraryFilter);
    copy.themeMode = changes.themeMode.value_or(settings.themeMode);
    if (changes.lastOpenedAppId)
        copy.lastOpenedAppId = changes.lastOpenedAppId;
    if (changes.requestedAppIds)
        copy.requestedAppIds = *changes.requestedAppIds;
    if (changes.reportedAppIds)
        copy.reportedAppIds = *changes.reportedAppIds;
    if (changes.windowBounds)
        copy.windowBounds = changes.windowBounds;
    copy.windowMaximized = changes.windowMaximized.value_or(settings.windowMaximized);
    copy.crashReportsEnabled = changes.crashReportsEnabled.value_or(settings.crashReportsEnabled);
    return copy;
}

AppSettings settingsFromJson(const QJsonObject& object)
{
    AppSettings settings;
    settings.hideGuaranteed = json::optionalBool(object, QStringLiteral("hideGuaranteed")).value_or(false);
    settings.libraryFilter = enumOrDefault(object, QStringLiteral("libraryFilter"), LibraryFilter::all);
    settings.themeMode = enumOrDefault(object, QStringLiteral("themeMode"), ThemeMode::system);
    settings.lastOpenedAppId = json::optionalIntegerOf<int>(object, QStringLiteral("lastOpenedAppId"));
    settings.requestedAppIds = idSetFromJson(object, QStringLiteral("requestedAppIds"));
    settings.reportedAppIds = idSetFromJson(object, QStringLiteral("reportedAppIds"));
    if (const auto bounds = json::optionalObject(object, QStringLiteral("windowBounds")))
        settings.windowBounds = windowBoundsFromJson(*bounds);
    settings.windowMaximized = json::optionalBool(object, QStringLiteral("windowMaximized")).value_or(false);
    // Unlike the other flags, crash reports default to on when the key is missing.
    settings.crashReportsEnabled = json::optionalBool(object, QStringLiteral("crashReportsEnabled")).value_or(true);
    return settings;
}

OrderedJson settingsToJson(const AppSettings& settings)
{
    // Every key is inserted unconditionally, absent optionals included, so a saved file lists the
    // full set in this order.
    return OrderedJson::object()
        .insert(QStringLiteral("hideGuaranteed"), settings.hideGuaranteed)
        .insert(QStringLiteral("libraryFilter"), enumValueName(settings.libraryFilter))
        .insert(QStringLiteral("themeMode"), enumValueName(settings.themeMode))
        .insert(QStringLiteral("lastOpenedAppId"), settings.lastOpenedAppId)
        .insert(QStringLiteral("requestedAppIds"), idSetToJson(settings.requestedAppIds))
        .insert(QStringLiteral("reportedAppIds"), idSetToJson(settings.reportedAppIds))
        .insert(QStringLiteral("windowBounds"),
                settings.windowBounds ? windowBoundsToJson(*settings.windowBounds) : OrderedJson())
        .insert(QStringLiteral("windowMaximized"), settings.windowMaximized)
        .insert(QStringLiteral("crashReportsEnabled"), settings.crashReportsEnabled);
}

QList<int> withAppId(QList<int> ids, int appId)
{
    // A linear search keeps order of first appearance: adding 3 to [1, 2] gives [1, 2, 3], while
    // adding 2 leaves [1, 2] unchanged.
    if (!ids.contains(appId))
        ids.append(appId);
    return ids;
}

} // namespace kestrovin
