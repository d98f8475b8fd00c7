#pragma once

#include "app/core/JsonFormatError.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <limits>
#include <optional>

// Strict reading of the app's own JSON. Throughout: a missing member and a null are the
// same; a present value of another type is a JsonFormatError; a number read where an
// integer is expected is truncated toward zero and must fit the integer type.
namespace kestrovin::json {

// Decodes text that must be well-formed UTF-8 and valid JSON.
QJsonDocument parseStrict(const QByteArray& bytes);
// The same, for text that must hold one object.
QJsonObject parseObject(const QByteArray& bytes);

// True when the key is missing or null.
bool isAbsent(const QJsonObject& object, const QString& key);

// Truncates toward zero; NaN, infinities and values outside [min, max] are errors.
qint64 truncateToInteger(double value, qint64 min, qint64 max, const QString& key);

std::optional<qint64> optionalInteger(const QJsonObject& object, const QString& key,
                                      qint64 min = std::numeric_limits<qint64>::min(),
                                      qint64 max = std::numeric_limits<qint64>::max());
qint64 requiredInteger(const QJsonObject& object, const QString& key,
                       qint64 min = std::numeric_limits<qint64>::min(),
                       qint64 max = std::numeric_limits<qint64>::max());

template<typename Int>
std::optional<Int> optionalIntegerOf(const QJsonObject& object, const QString& key)
{
    const auto value = optionalInteger(object, key, std::numeric_limits<Int>::min(), std::numeric_limits<Int>::max());
    return value ? std::optional<Int>(Int(*value)) : std::nullopt;
}

template<typename Int>
Int requiredIntegerOf(const QJsonObject& object, const QString& key)
{
    return Int(requiredInteger(object, key, std::numeric_limits<Int>::min(), std::numeric_limits<Int>::max()));
}

std::optional<QString> optionalString(const QJsonObject& object, const QString& key);
QString requiredString(const QJsonObject& object, const QString& key);
std::optional<bool> optionalBool(const QJsonObject& object, const QString& key);
bool requiredBool(const QJsonObject& object, const QString& key);
std::optional<QJsonObject> optionalObject(const QJsonObject& object, const QString& key);
std::optional<QJsonArray> optionalArray(const QJsonObject& object, const QString& key);

// An array element that must be a number, truncated like a member.
qint64 integerElement(const QJsonValue& element, qint64 min, qint64 max, const QString& key);

} // namespace kestrovin::json
