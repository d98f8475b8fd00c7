/*
 * Keeps header fields as one ordered list of name and value pairs; every lookup scans it from the
 * front, comparing names without regard to case, so repeated names stay until set or remove drops
 * them.
 */
#include "engine/http/HttpHeaders.h"

namespace kestrovin {

namespace {

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

HttpHeaders::HttpHeaders(std::initializer_list<Field> fields)
    : m_fields(fields)
{
}

void HttpHeaders::set(const QString& name, const QString& value)
{
    // Removing first drops every field of that name, in any case, so the new field is the only one
    // left and moves to the end.
    remove(name);
    m_fields.append({name, value});
}

void HttpHeaders::add(const QString& name, const QString& value)
{
    m_fields.append({name, value});
}

void HttpHeaders::remove(const QString& name)
{
    m_fields.removeIf([&](const Field& field) { return sameName(field.first, name); });
}

bool HttpHeaders::contains(const QString& name) const
{
    return value(name).has_value();
}

std::optional<QString> HttpHeaders::value(const QString& name) const
{
    for (const Field& field : m_fields) {
        // The first match wins, so of two fields with the same name the earlier one is returned.
        if (sameName(field.first, name))
            return field.second;
    }
    return std::nullopt;
}

std::optional<QString> HttpHeaders::combinedValue(const QString& name) const
{
    std::optional<QString> combined;
    for (const Field& field : m_fields) {
        if (!sameName(field.first, name))
            continue;
        // Example: "Accept: a" then "accept: b" gives "a, b"; no field of that name gives nullopt,
        // not an empty string.
        if (combined)
            *combined += QStringLiteral(", ") + field.second;
        else
            combined = field.second;
    }
    return combined;
}

} // namespace kestrovin
