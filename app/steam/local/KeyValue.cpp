/*
 * Implements KeyValue's typed reads, equality and text form over its variant. Each accessor
 * answers only for its own alternative. A text held as UTF-8 bytes is decoded on every read
 * through KeyValueTreeBuilder::textFromUtf8.
 */
#include "app/steam/local/KeyValue.h"

#include "app/steam/local/KeyValueTreeBuilder.h"

#include <QLocale>

#include <bit>

namespace kestrovin {

std::optional<qint64> KeyValue::asInteger() const
{
    if (const auto* integer = std::get_if<qint64>(&m_value))
        return *integer;
    return std::nullopt;
}

std::optional<double> KeyValue::asReal() const
{
    if (const auto* real = std::get_if<double>(&m_value))
        return *real;
    return std::nullopt;
}

std::optional<QString> KeyValue::asText() const
{
    if (const auto* text = std::get_if<QString>(&m_value))
        return *text;
    // Binary-read texts stay as bytes, so each call builds a fresh QString from them.
    if (const auto* utf8 = std::get_if<std::string>(&m_value))
        return KeyValueTreeBuilder::textFromUtf8(QByteArrayView(utf8->data(), qsizetype(utf8->size())));
    return std::nullopt;
}

bool KeyValue::operator==(const KeyValue& other) const
{
    const auto* real = std::get_if<double>(&m_value);
    const auto* otherReal = std::get_if<double>(&other.m_value);
    // The variant's own == would call a NaN unequal to itself, because double NaN compares
    // unequal.
    if (real && otherReal)
        return std::bit_cast<quint64>(*real) == std::bit_cast<quint64>(*otherReal);
    if (isText() && other.isText()) {
        // Equal bytes decode alike; unequal ones may still (two malformed sequences
        // both become U+FFFD), so those are decoded.
        if (m_value == other.m_value)
            return true;
        return asText() == other.asText();
    }
    // This covers maps, integers and mixed kinds: different alternatives compare unequal, so the
    // integer 1 never equals the real 1.0 or the text "1".
    return m_value == other.m_value;
}

QString KeyValue::textForm() const
{
    if (isText())
        return *asText();
    if (const auto* integer = std::get_if<qint64>(&m_value))
        return QString::number(*integer);
    // The shortest form that reads back to the same double, so 0.1 gives "0.1".
    if (const auto* real = std::get_if<double>(&m_value))
        return QString::number(*real, 'g', QLocale::FloatingPointShortest);
    return QString();
}

} // namespace kestrovin
