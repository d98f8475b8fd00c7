/*
 * Converts window placement to and from JSON under the keys x, y, width and height; any member
 * that is missing or not a number reads as NaN.
 */
#include "app/core/WindowBounds.h"

#include <limits>

namespace kestrovin {

namespace {
double numberOrNaN(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    // A null member reads as NaN too, so a NaN that was written as null reads back as NaN.
    return value.isDouble() ? value.toDouble() : std::numeric_limits<double>::quiet_NaN();
}
} // namespace

WindowBounds windowBoundsFromJson(const QJsonObject& object)
{
    return {numberOrNaN(object, QStringLiteral("x")), numberOrNaN(object, QStringLiteral("y")),
            numberOrNaN(object, QStringLiteral("width")), numberOrNaN(object, QStringLiteral("height"))};
}

OrderedJson windowBoundsToJson(const WindowBounds& bounds)
{
    return OrderedJson::object()
        .insert(QStringLiteral("x"), bounds.x)
        .insert(QStringLiteral("y"), bounds.y)
        .insert(QStringLiteral("width"), bounds.width)
        .insert(QStringLiteral("height"), bounds.height);
}

} // namespace kestrovin
