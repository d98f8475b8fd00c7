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

// Decodes UTF-8, refusing malformed, overlong and surrogate sequences instead of
// replacing them.
QString decodeUtf8Strict(const QByteArray& bytes);

// Decodes text that must be well-formed UTF-8 and valid JSON.
QJsonDocument parseStrict(const QByteArray& bytes);
// The same, for text that must hold one object.
QJsonObject parseObject(const QByteArray& bytes);

// True when the key is missing or null.
bool isAbsent(const QJsonObject& object, const QString& key);

// The member's value; none when the key is missing or null.
std::optional<QJsonValue> optionalValue(const QJsonObject& object, const QString& key);
// `key` when its member is present, else `fallbackKey`: for documents that spell one
// member in two ways, the second read only when the first is absent.
QString presentKey(const QJsonObject& object, const QString& key, const QString& fallbackKey);

// Exactly the JSON value true (not the text "true", not 1), and exactly false.
bool isExactlyTrue(const std::optional<QJsonValue>& value);
bool isExactlyFalse(const std::optional<QJsonValue>& value);

// Any value as text: a string as it is, a number in decimal, a bool as "true" or
// "false", an array or object as compact JSON. None for a missing or null value.
std::optional<QString> textOf(const std::optional<QJsonValue>& value);
// textOf the member.
std::optional<QString> optionalText(const QJsonObject& object, const QString& key);

// Truncates toward zero; NaN, infinities and values outside [min, max] are errors.
qint64 truncateToInteger(double value, qint64 min, qint64 max, const QString& key);

std::optional<qint64> optionalInteger(const QJsonObject& object, const QString& key,
                                      qint64 min = std::numeric_limits<qint64>::min(),
                                      qint64 max = std::numeric_limits<qint64>::max());
qint64 requiredInteger(const QJsonObject& object, const QString& key,
                       qint64 min = std::numeric_limits<qint64>::min(),
                       qint64 max = std::numeric_limits<qint64>::max());

// For documents from outside whose numbers may be of any size: truncated toward zero,
// and a value beyond [min, max] (infinities included) is held at the nearer bound.
// NaN is an error.
qint64 clampToInteger(double value, qint64 min, qint64 max, const QString& key);
std::optional<qint64> optionalClampedInteger(const QJsonObject& object, const QString& key, qint64 min, qint64 max);

template<typename Int>
std::optional<Int> optionalClampedIntegerOf(const QJsonObject& object, const QString& key)
{
    const auto value = optionalClampedInteger(object, key, std::numeric_limits<Int>::min(), std::numeric_limits<Int>::max());
    return value ? std::optional<Int>(Int(*value)) : std::nullopt;
}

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
