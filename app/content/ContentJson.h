#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// The JSON rules shared by the content documents: strict UTF-8, a null member reads
// as a missing one, numbers become ints by dropping the fraction, and a member of the
// wrong type refuses the whole document (ContentFormatError).
namespace kestrovin::contentjson {

// Refuses malformed, overlong and surrogate sequences instead of replacing them.
QString decodeUtf8Strict(const QByteArray& bytes);

// The text must hold one JSON object.
QJsonObject parseObject(const QString& text);

// decodeUtf8Strict, then parseObject.
QJsonObject decodeObject(const QByteArray& bytes);

// The member's value; none when the key is missing or its value is null.
std::optional<QJsonValue> member(const QJsonObject& object, const QString& key);

// The first key's value, or the second's when the first is missing or null.
std::optional<QJsonValue> member(const QJsonObject& object, const QString& key, const QString& fallbackKey);

// Typed reads of a present value; `key` only names the member in the error.
int toInt(const QJsonValue& value, const QString& key);
QString toText(const QJsonValue& value, const QString& key);
bool toBool(const QJsonValue& value, const QString& key);

// Any value as text: a string as it is, a number in decimal, a bool as "true" or
// "false", a list or object as compact JSON. None for a missing or null value.
std::optional<QString> asText(const std::optional<QJsonValue>& value);

// Exactly the JSON value true (not the text "true", not 1).
bool isTrue(const std::optional<QJsonValue>& value);
// Exactly the JSON value false.
bool isFalse(const std::optional<QJsonValue>& value);

// Compact JSON pieces for writers whose key order is fixed (QJsonObject sorts keys).
QByteArray encodeText(const QString& text);
QByteArray encodeInt(int value);
QByteArray encodeBool(bool value);
// `members` are already-encoded values, written in the given order.
QByteArray encodeObject(const std::vector<std::pair<QString, QByteArray>>& members);
QByteArray encodeList(const std::vector<QByteArray>& elements);

} // namespace kestrovin::contentjson
