/*
 * Converts a loosely typed JSON value into the text that callers compare and store.
 */
#include "app/steam/online/JsonTextForm.h"

#include <QLocale>

namespace kestrovin {

QString jsonTextForm(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        // The shortest form that reads back as the same double, so 440 gives "440" and 0.5 gives
        // "0.5".
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        // Null, undefined, arrays and objects all give an empty string.
        return {};
    }
}

} // namespace kestrovin
