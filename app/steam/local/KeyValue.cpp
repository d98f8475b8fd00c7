#include "app/steam/local/KeyValue.h"

#include <QLocale>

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
