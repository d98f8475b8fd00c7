#pragma once

#include "app/steam/local/KeyValueMap.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kestrovin {

// One value of a KeyValues tree: a nested map, a text, a signed 64-bit integer or a
// double. The text reader makes only texts and maps; the binary reader makes all four.
// The binary reader's texts stay in the file's UTF-8 bytes and are decoded when read:
// a schema holds its texts in thirty languages and a reader wants one, and most texts
// are short enough to live inside the value without a heap block of their own.
class KeyValue {
public:
    KeyValue(KeyValueMap map) : m_value(std::move(map)) {}
    KeyValue(QString text) : m_value(std::move(text)) {}
    // A text given by its UTF-8 bytes, decoded as KeyValueTreeBuilder::textFromUtf8 does.
    static KeyValue fromUtf8(std::string_view bytes) { return KeyValue(std::string(bytes)); }
    KeyValue(qint64 integer) : m_value(integer) {}
    KeyValue(int integer) : m_value(qint64(integer)) {}
    KeyValue(double real) : m_value(real) {}

    bool isMap() const { return std::holds_alternative<KeyValueMap>(m_value); }
    bool isText() const { return std::holds_alternative<QString>(m_value) || std::holds_alternative<std::string>(m_value); }
    bool isInteger() const { return std::holds_alternative<qint64>(m_value); }
    bool isReal() const { return std::holds_alternative<double>(m_value); }

    const KeyValueMap* asMap() const { return std::get_if<KeyValueMap>(&m_value); }
    std::optional<QString> asText() const;
    std::optional<qint64> asInteger() const;
    std::optional<double> asReal() const;

    // A text as it is, an integer in decimal digits, a real in its shortest exact
    // decimal form; a map has no text form and gives the empty text.
    QString textForm() const;

    // Reals compare by their bits, so a tree equals itself even when it holds a NaN
    // (and 0.0 differs from -0.0, as the files that hold them do). Texts compare as
    // decoded, whichever way each is held.
    bool operator==(const KeyValue& other) const;

private:
    explicit KeyValue(std::string utf8) : m_value(std::move(utf8)) {}

    std::variant<KeyValueMap, QString, std::string, qint64, double> m_value;
};

} // namespace kestrovin
