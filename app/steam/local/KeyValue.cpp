#include "app/steam/local/KeyValue.h"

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

bool KeyValue::operator==(const KeyValue& other) const
{
    const auto* real = std::get_if<double>(&m_value);
    const auto* otherReal = std::get_if<double>(&other.m_value);
    if (real && otherReal)
        return std::bit_cast<quint64>(*real) == std::bit_cast<quint64>(*otherReal);
    return m_value == other.m_value;
}

QString KeyValue::textForm() const
{
    if (const auto* text = std::get_if<QString>(&m_value))
        return *text;
    if (const auto* integer = std::get_if<qint64>(&m_value))
        return QString::number(*integer);
    if (const auto* real = std::get_if<double>(&m_value))
        return QString::number(*real, 'g', QLocale::FloatingPointShortest);
    return QString();
}

} // namespace kestrovin
