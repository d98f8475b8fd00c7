/*
 * A JSON value held in a variant that keeps an object's members in the order they were inserted,
 * as a vector of key-value pairs. Values are built with object, array, insert and append, or taken
 * from Qt with fromQt. writeTo writes them out by recursion through CompactJsonWriter, and toQt
 * converts them back. Reading a member that is absent, or reading an element or member of the
 * wrong kind, yields an empty value or an empty list instead of failing.
 */
#include "app/core/OrderedJson.h"

#include "app/core/CompactJsonWriter.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace kestrovin {

OrderedJson::OrderedJson(bool value)
    : m_value(value)
{
}

// Widened to qint64, so an int and a qint64 hold and write the same way.
OrderedJson::OrderedJson(int value)
    : m_value(qint64(value))
{
}

OrderedJson::OrderedJson(qint64 value)
    : m_value(value)
{
}

OrderedJson::OrderedJson(double value)
{
    // NaN and infinities have no JSON spelling; m_value is then left as it was
    // default-constructed.
    if (std::isfinite(value))
        m_value = value;
}

OrderedJson::OrderedJson(const QString& value)
    : m_value(value)
{
}

// Without this overload a string literal would convert to bool, a standard conversion, rather than
// to QString, which needs a user-defined one.
OrderedJson::OrderedJson(const char* utf8)
    : m_value(QString::fromUtf8(utf8))
{
}

OrderedJson OrderedJson::object()
{
    OrderedJson json;
    json.m_value = Members{};
    return json;
}

OrderedJson OrderedJson::array()
{
    OrderedJson json;
    json.m_value = Elements{};
    return json;
}

OrderedJson OrderedJson::fromQt(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        // Qt keeps integers it read as integers; write them back the same way.
        const QVariant variant = value.toVariant();
        // A 5 that Qt read as an integer comes back as qint64 and is written "5"; 5.5 stays
        // double.
        if (variant.typeId() == QMetaType::LongLong || variant.typeId() == QMetaType::Int)
            return variant.toLongLong();
        return value.toDouble();
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        OrderedJson out = array();
        for (const QJsonValue& element : value.toArray())
            out.append(fromQt(element));
        return out;
    }
    case QJsonValue::Object: {
        OrderedJson out = object();
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            out.insert(it.key(), fromQt(it.value()));
        return out;
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    // Null and Undefined give a default-constructed value.
    return {};
}

OrderedJson& OrderedJson::insert(const QString& key, OrderedJson value)
{
    // The assert checks only in debug builds; in release, std::get throws bad_variant_access when
    // this is not an object.
    Q_ASSERT(isObject());
    auto& members = std::get<Members>(m_value);
    // Linear search, so insert a, b, then a again leaves the order a, b with a's new value in its
    // first place.
    for (auto& member : members) {
        if (member.first == key) {
            member.second = std::move(value);
            return *this;
        }
    }
    members.emplace_back(key, std::move(value));
    return *this;
}

OrderedJson& OrderedJson::append(OrderedJson value)
{
    Q_ASSERT(isArray());
    std::get<Elements>(m_value).push_back(std::move(value));
    return *this;
}

const OrderedJson::Members& OrderedJson::members() const
{
    // A static empty list, so a reference can be returned even for a value that is not an object.
    static const Members none;
    const auto* members = std::get_if<Members>(&m_value);
    return members ? *members : none;
}

const OrderedJson::Elements& OrderedJson::elements() const
{
    static const Elements none;
    const auto* elements = std::get_if<Elements>(&m_value);
    return elements ? *elements : none;
}

OrderedJson OrderedJson::value(const QString& key) const
{
    for (const auto& member : members()) {
        if (member.first == key)
            return member.second;
    }
    // A missing key, or a value that is not an object, gives a default-constructed value.
    return {};
}

QByteArray OrderedJson::toCompactJson() const
{
    CompactJsonWriter out;
    writeTo(out);
    return out.take();
}

void OrderedJson::writeTo(CompactJsonWriter& out) const
{
    // Recurses through elements and members, so nesting depth is bounded only by the stack.
    if (isNull()) {
        out.null();
    } else if (const auto* flag = std::get_if<bool>(&m_value)) {
        out.value(*flag);
    } else if (const auto* integer = std::get_if<qint64>(&m_value)) {
        out.value(*integer);
    } else if (const auto* number = std::get_if<double>(&m_value)) {
        out.value(*number);
    } else if (const auto* text = std::get_if<QString>(&m_value)) {
        out.value(QStringView(*text));
    } else if (const auto* elements = std::get_if<Elements>(&m_value)) {
        out.beginArray();
        for (const OrderedJson& element : *elements)
            element.writeTo(out);
        out.endArray();
    } else if (const auto* members = std::get_if<Members>(&m_value)) {
        out.beginObject();
        // Members are written in insertion order, which is what toCompactJson keeps and toQt's
        // QJsonObject does not.
        for (const auto& [key, value] : *members) {
            out.key(QStringView(key));
            value.writeTo(out);
        }
        out.endObject();
    }
}

QJsonValue OrderedJson::toQt() const
{
    if (const auto* flag = std::get_if<bool>(&m_value))
        return *flag;
    if (const auto* integer = std::get_if<qint64>(&m_value))
        return *integer;
    if (const auto* number = std::get_if<double>(&m_value))
        return *number;
    if (const auto* text = std::get_if<QString>(&m_value))
        return *text;
    if (const auto* elements = std::get_if<Elements>(&m_value)) {
        QJsonArray array;
        for (const auto& element : *elements)
            array.append(element.toQt());
        return array;
    }
    if (const auto* members = std::get_if<Members>(&m_value)) {
        QJsonObject object;
        for (const auto& [key, value] : *members)
            object.insert(key, value.toQt());
        return object;
    }
    // Reached only when no other alternative matched, so an empty value converts to JSON null.
    return QJsonValue::Null;
}

} // namespace kestrovin
