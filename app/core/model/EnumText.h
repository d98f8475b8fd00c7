#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace kestrovin {

// Names of an enumeration's values, specialised beside each enumeration:
//   typeName: the type's name; names: the value names in declaration order.
template<typename E>
struct EnumInfo;

// The bare value name, as files and some log lines write it ("all").
template<typename E>
QString enumValueName(E value)
{
    const auto& names = EnumInfo<E>::names;
    const auto index = static_cast<std::size_t>(value);
    return index < names.size() ? QString::fromLatin1(names[index].data(), qsizetype(names[index].size())) : QString();
}

// The text form of a value wherever one is turned into text: "LibraryFilter.all".
template<typename E>
QString enumText(E value)
{
    const std::string_view type = EnumInfo<E>::typeName;
    return QString::fromLatin1(type.data(), qsizetype(type.size())) + QLatin1Char('.') + enumValueName(value);
}

// Every value, in declaration order.
template<typename E>
constexpr auto enumValues()
{
    std::array<E, EnumInfo<E>::names.size()> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<E>(i);
    return values;
}

// The value with this exact (case-sensitive) bare name, if any.
template<typename E>
std::optional<E> enumFromValueName(QStringView name)
{
    const auto& names = EnumInfo<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (name == QLatin1String(names[i].data(), qsizetype(names[i].size())))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

} // namespace kestrovin
