/*
 * Implements the JSON rules shared by the content documents. Bytes pass through strict UTF-8
 * decoding and then an object parse. Members are looked up so that null counts as absent, and
 * typed reads refuse a wrong type with ContentFormatError. A set of encoders builds compact JSON
 * by hand, so writers control the key order; encodeObject and encodeList paste their values in
 * verbatim, so those values must already be encoded.
 */
#include "app/content/ContentJson.h"

#include "app/content/ContentFormatError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QStringDecoder>

#include <cmath>
#include <limits>

namespace kestrovin::contentjson {

QString decodeUtf8Strict(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    // The error flag is read after the whole buffer has been decoded, so one bad byte anywhere
    // rejects the text instead of leaving a replacement character behind.
    if (decoder.hasError())
        throw ContentFormatError(QStringLiteral("the text is not valid UTF-8"));
    return text;
}

QJsonObject parseObject(const QString& text)
{
    QJsonParseError error;
    // fromJson takes bytes, so the text is encoded to UTF-8 again; through decodeObject, invalid
    // input has already been refused by the strict decoder.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw ContentFormatError(QStringLiteral("malformed JSON at offset %1: %2").arg(error.offset).arg(error.errorString()));
    if (!document.isObject())
        throw ContentFormatError(QStringLiteral("the JSON document is not an object"));
    return document.object();
}

QJsonObject decodeObject(const QByteArray& bytes)
{
    return parseObject(decodeUtf8Strict(bytes));
}

std::optional<QJsonValue> member(const QJsonObject& object, const QString& key)
{
    const auto found = object.constFind(key);
    if (found == object.constEnd() || found->isNull() || found->isUndefined())
        return std::nullopt;
    return *found;
}

std::optional<QJsonValue> member(const QJsonObject& object, const QString& key, const QString& fallbackKey)
{
    // Only a missing or null first key falls through; a present value of the wrong type is
    // returned as it is, not replaced by the fallback.
    if (auto value = member(object, key))
        return value;
    return member(object, fallbackKey);
}

int toInt(const QJsonValue& value, const QString& key)
{
    if (!value.isDouble())
        throw ContentFormatError(QStringLiteral("\"%1\" is not a number").arg(key));
    // Dropping the fraction of a number far outside the int range would be undefined;
    // such a value saturates instead.
    const double truncated = std::trunc(value.toDouble());
    // Example: 3.9 truncates to 3 and -3.9 to -3, while 1e20 returns the int maximum. The <= and
    // >= comparisons also return the bounds themselves directly.
    if (truncated <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (truncated >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(truncated);
}

QString toText(const QJsonValue& value, const QString& key)
{
    if (!value.isString())
        throw ContentFormatError(QStringLiteral("\"%1\" is not text").arg(key));
    return value.toString();
}

bool toBool(const QJsonValue& value, const QString& key)
{
    if (!value.isBool())
        throw ContentFormatError(QStringLiteral("\"%1\" is not a bool").arg(key));
    return value.toBool();
}

std::optional<QString> asText(const std::optional<QJsonValue>& value)
{
    if (!value)
        return std::nullopt;
    switch (value->type()) {
    case QJsonValue::String:
        return value->toString();
    case QJsonValue::Bool:
        return value->toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value->toDouble();
        // An integral value under 1e15 in magnitude prints without an exponent, so 42.0 gives
        // "42". Others, such as 2.5 or 1e20, use the shortest 'g' form.
        if (std::trunc(number) == number && std::fabs(number) < 1e15)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value->toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value->toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return std::nullopt;
}

bool isTrue(const std::optional<QJsonValue>& value)
{
    return value && value->isBool() && value->toBool();
}

bool isFalse(const std::optional<QJsonValue>& value)
{
    return value && value->isBool() && !value->toBool();
}

QByteArray encodeText(const QString& text)
{
    // The one-element list gives Qt's own string escaping; the brackets are cut off.
    const QByteArray list = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // For the text a, the list is ["a"]; mid(1, size - 2) keeps "a" with its quotes and drops only
    // the brackets.
    return list.mid(1, list.size() - 2);
}

QByteArray encodeInt(int value)
{
    return QByteArray::number(value);
}

QByteArray encodeBool(bool value)
{
    return value ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
}

QByteArray encodeObject(const std::vector<std::pair<QString, QByteArray>>& members)
{
    QByteArray out("{");
    for (size_t index = 0; index < members.size(); ++index) {
        // A comma goes before every member but the first, so an empty vector gives "{}".
        if (index > 0)
            out += ',';
        out += encodeText(members[index].first);
        out += ':';
        out += members[index].second;
    }
    out += '}';
    return out;
}

QByteArray encodeList(const std::vector<QByteArray>& elements)
{
    QByteArray out("[");
    for (size_t index = 0; index < elements.size(); ++index) {
        if (index > 0)
            out += ',';
        out += elements[index];
    }
    out += ']';
    return out;
}

} // namespace kestrovin::contentjson
