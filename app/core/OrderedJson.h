#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace kestrovin {

class CompactJsonWriter;

// A JSON value whose objects keep their members in insertion order, written as compact
// UTF-8. QJsonObject sorts its keys, so every file and request body with a fixed key
// order is built with this instead.
class OrderedJson {
public:
    using Member = std::pair<QString, OrderedJson>;
    using Members = std::vector<Member>;
    using Elements = std::vector<OrderedJson>;

    OrderedJson() = default; // null
    OrderedJson(std::nullptr_t) { }
    OrderedJson(bool value);
    OrderedJson(int value);
    OrderedJson(qint64 value);
    OrderedJson(double value); // NaN and infinities have no JSON form and are written as null
    OrderedJson(const QString& value);
    OrderedJson(const char* utf8);
    template<typename T>
    OrderedJson(const std::optional<T>& value)
        : OrderedJson(value ? OrderedJson(*value) : OrderedJson())
    {
    }

    static OrderedJson object();
    static OrderedJson array();
    // Takes a Qt value as it is; members of a QJsonObject come in its (sorted) order.
    static OrderedJson fromQt(const QJsonValue& value);

    // Appends a member (objects only); a key given twice is replaced in its first place.
    OrderedJson& insert(const QString& key, OrderedJson value);
    // Appends an element (arrays only).
    OrderedJson& append(OrderedJson value);

    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isObject() const { return std::holds_alternative<Members>(m_value); }
    bool isArray() const { return std::holds_alternative<Elements>(m_value); }
    const Members& members() const;
    const Elements& elements() const;
    // The member's value, or null when there is none.
    OrderedJson value(const QString& key) const;

    QByteArray toCompactJson() const;
    // Writes the value where `out` stands, as toCompactJson() would.
    void writeTo(CompactJsonWriter& out) const;
    // The same value for Qt's reader side (objects lose their order there).
    QJsonValue toQt() const;

    friend bool operator==(const OrderedJson&, const OrderedJson&) = default;

private:
    std::variant<std::monostate, bool, qint64, double, QString, Elements, Members> m_value;
};

} // namespace kestrovin
