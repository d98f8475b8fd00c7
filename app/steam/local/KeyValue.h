#pragma once

#include "app/steam/local/KeyValueMap.h"

#include <QString>

#include <optional>
#include <variant>

namespace kestrovin {

// One value of a KeyValues tree: a nested map, a text, a signed 64-bit integer or a
// double. The text reader makes only texts and maps; the binary reader makes all four.
class KeyValue {
public:
    KeyValue(KeyValueMap map) : m_value(std::move(map)) {}
    KeyValue(QString text) : m_value(std::move(text)) {}
    KeyValue(qint64 integer) : m_value(integer) {}
    KeyValue(int integer) : m_value(qint64(integer)) {}
    KeyValue(double real) : m_value(real) {}

    bool isMap() const { return std::holds_alternative<KeyValueMap>(m_value); }
    bool isText() const { return std::holds_alternative<QString>(m_value); }
    bool isInteger() const { return std::holds_alternative<qint64>(m_value); }
    bool isReal() const { return std::holds_alternative<double>(m_value); }

    const KeyValueMap* asMap() const { return std::get_if<KeyValueMap>(&m_value); }
    const QString* asText() const { return std::get_if<QString>(&m_value); }
    std::optional<qint64> asInteger() const;
    std::optional<double> asReal() const;

    // A text as it is, an integer in decimal digits, a real in its shortest exact
    // decimal form; a map has no text form and gives the empty text.
    QString textForm() const;

    // Reals compare by their bits, so a tree equals itself even when it holds a NaN
    // (and 0.0 differs from -0.0, as the files that hold them do).
    bool operator==(const KeyValue& other) const;

private:
    std::variant<KeyValueMap, QString, qint64, double> m_value;
};

} // namespace kestrovin
