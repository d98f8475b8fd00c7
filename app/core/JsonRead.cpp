/*
 * Reads members of JSON objects under strict typing and throws JsonFormatError, with messages
 * built by wrongType and missing, when a document does not fit. Parsing first runs the bytes
 * through a strict UTF-8 decode, then through Qt's parser. Member readers share isAbsent, so a
 * missing key and a null are treated alike. Each required reader wraps its optional one and turns
 * "none" into a "required" error. Integers are read in two ways: truncateToInteger refuses values
 * outside [min, max], while clampToInteger pins them to the nearer bound.
 */
#include "app/core/JsonRead.h"

#include <QJsonParseError>
#include <QLocale>
#include <QStringDecoder>

#include <cmath>

namespace kestrovin::json {

namespace {

[[noreturn]] void wrongType(const QString& key, const char* expected)
{
    // For key "port" and "a number" the message reads "port" must be a number, naming the member
    // but never its value.
    throw JsonFormatError(QStringLiteral("\"%1\" must be %2").arg(key, QLatin1String(expected)));
}

[[noreturn]] void missing(const QString& key)
{
    throw JsonFormatError(QStringLiteral("\"%1\" is required").arg(key));
}

// Shared by the integer readers: absent gives none, while any present non-number throws before
// truncation or clamping is tried.
std::optional<double> optionalNumber(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble())
        wrongType(key, "a number");
    return value.toDouble();
}

} // namespace

QString decodeUtf8Strict(const QByteArray& bytes)
{
    // Stateless means the decoder keeps nothing between calls, so the single call below decodes
    // the whole input, and hasError reflects only these bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString decoded = decoder(bytes);
    if (decoder.hasError())
        throw JsonFormatError(QStringLiteral("text is not valid UTF-8"));
    return decoded;
}

QJsonDocument parseStrict(const QByteArray& bytes)
{
    // Called only for its check; the decoded text is dropped, and Qt parses the original bytes.
    decodeUtf8Strict(bytes);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonFormatError(QStringLiteral("not JSON: %1 at offset %2").arg(error.errorString()).arg(error.offset));
    return document;
}

QJsonObject parseObject(const QByteArray& bytes)
{
    const QJsonDocument document = parseStrict(bytes);
    if (!document.isObject())
        throw JsonFormatError(QStringLiteral("JSON is not an object"));
    return document.object();
}

bool isAbsent(const QJsonObject& object, const QString& key)
{
    // QJsonObject::value yields Undefined for a missing key, so both cases reduce to one test.
    const QJsonValue value = object.value(key);
    return value.isUndefined() || value.isNull();
}

std::optional<QJsonValue> optionalValue(const QJsonObject& object, const QString& key)
{
    if (isAbsent(object, key))
        return std::nullopt;
    return object.value(key);
}

QString presentKey(const QJsonObject& object, const QString& key, const QString& fallbackKey)
{
    // With {"colour": null, "color": "red"}, asking for "colour" with fallback "color" returns
    // "color".
    return isAbsent(object, key) ? fallbackKey : key;
}

bool isExactlyTrue(const std::optional<QJsonValue>& value)
{
    return value && value->isBool() && value->toBool();
}

bool isExactlyFalse(const std::optional<QJsonValue>& value)
{
    return value && value->isBool() && !value->toBool();
}

std::optional<QString> textOf(const std::optional<QJsonValue>& value)
{
    if (!value)
        return std::nullopt;
    switch (value->type()) {
    case QJsonValue::String:
        return value->toString();
    case QJsonValue::Bool:
        return value->toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        // Whole numbers as plain integers ("570", never "5.7e+02"); the rest as short as exact.
        const double number = value->toDouble();
        // 570.0 becomes "570" and -0.0 becomes "0". Values of 1e15 and beyond, and any fraction
        // such as 0.1, take the shortest exact 'g' form instead.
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
    // Null and Undefined reach here and give none, as does a missing optional.
    return std::nullopt;
}

std::optional<QString> optionalText(const QJsonObject& object, const QString& key)
{
    return textOf(optionalValue(object, key));
}

qint64 clampToInteger(double value, qint64 min, qint64 max, const QString& key)
{
    // NaN compares false with every bound and would fall through to the cast, so it is refused
    // first.
    if (std::isnan(value))
        throw JsonFormatError(QStringLiteral("\"%1\" is not a number").arg(key));
    // Compared as doubles before any conversion: casting a double beyond qint64 is undefined.
    const double truncated = std::trunc(value);
    // With [0, 2], 3.9 truncates to 3 and returns 2, and -1e300 returns 0. Infinities go the same
    // way, and a value equal to a bound returns that bound.
    if (truncated <= double(min))
        return min;
    if (truncated >= double(max))
        return max;
    return static_cast<qint64>(truncated);
}

std::optional<qint64> optionalClampedInteger(const QJsonObject& object, const QString& key, qint64 min, qint64 max)
{
    const auto number = optionalNumber(object, key);
    if (!number)
        return std::nullopt;
    return clampToInteger(*number, min, max, key);
}

qint64 truncateToInteger(double value, qint64 min, qint64 max, const QString& key)
{
    // 2^63 is exact as a double, qint64's maximum is not: compare against the bound above it.
    constexpr double twoTo63 = 9223372036854775808.0;
    if (!std::isfinite(value))
        throw JsonFormatError(QStringLiteral("\"%1\" is not a finite number").arg(key));
    const double truncated = std::trunc(value);
    // double(min) and double(max) may be rounded, so this test alone can let through a value just
    // beyond a bound; the converted integer is checked again below.
    if (truncated < -twoTo63 || truncated >= twoTo63 || truncated < double(min) || truncated > double(max))
        throw JsonFormatError(QStringLiteral("\"%1\" is out of range").arg(key));
    const auto integer = static_cast<qint64>(truncated);
    if (integer < min || integer > max)
        throw JsonFormatError(QStringLiteral("\"%1\" is out of range").arg(key));
    return integer;
}

qint64 integerElement(const QJsonValue& element, qint64 min, qint64 max, const QString& key)
{
    // The message says "an array of numbers" because this reads one element of an array member
    // named by key.
    if (!element.isDouble())
        wrongType(key, "an array of numbers");
    return truncateToInteger(element.toDouble(), min, max, key);
}

std::optional<qint64> optionalInteger(const QJsonObject& object, const QString& key, qint64 min, qint64 max)
{
    const auto number = optionalNumber(object, key);
    if (!number)
        return std::nullopt;
    return truncateToInteger(*number, min, max, key);
}

qint64 requiredInteger(const QJsonObject& object, const QString& key, qint64 min, qint64 max)
{
    // A present but out-of-range or non-number value throws inside optionalInteger; only absence
    // reaches missing.
    const auto value = optionalInteger(object, key, min, max);
    if (!value)
        missing(key);
    return *value;
}

std::optional<QString> optionalString(const QJsonObject& object, const QString& key)
{
    // Null counts as absent here, so {"name": null} yields none rather than a type error.
    if (isAbsent(object, key))
        return std::nullopt;
    const QJsonValue value = object.value(key);
    if (!value.isString())
        wrongType(key, "a string");
    return value.toString();
}

QString requiredString(const QJsonObject& object, const QString& key)
{
    // Required readers accept exactly what the optional ones accept, and add only the "is
    // required" error for absence.
    const auto value = optionalString(object, key);
    if (!value)
        missing(key);
    return *value;
}

std::optional<bool> optionalBool(const QJsonObject& object, const QString& key)
{
    if (isAbsent(object, key))
        return std::nullopt;
    const QJsonValue value = object.value(key);
    if (!value.isBool())
        wrongType(key, "a boolean");
    return value.toBool();
}

bool requiredBool(const QJsonObject& object, const QString& key)
{
    const auto value = optionalBool(object, key);
    if (!value)
        missing(key);
    return *value;
}

std::optional<QJsonObject> optionalObject(const QJsonObject& object, const QString& key)
{
    if (isAbsent(object, key))
        return std::nullopt;
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        wrongType(key, "an object");
    return value.toObject();
}

std::optional<QJsonArray> optionalArray(const QJsonObject& object, const QString& key)
{
    if (isAbsent(object, key))
        return std::nullopt;
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        wrongType(key, "an array");
    return value.toArray();
}

} // namespace kestrovin::json
