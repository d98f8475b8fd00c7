#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace kestrovin {

// HTTP header fields in the order they were set. Names compare without regard to case,
// as HTTP demands; values are kept exactly as given.
class HttpHeaders {
public:
    using Field = std::pair<QString, QString>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Field> fields);

    // Replaces every field of that name with this one.
    void set(const QString& name, const QString& value);
    // Adds a field, keeping the ones of the same name.
    void add(const QString& name, const QString& value);
    void remove(const QString& name);

    bool contains(const QString& name) const;
    // The first value of that name, or none.
    std::optional<QString> value(const QString& name) const;
    // Every value of that name joined by ", ", the way HTTP folds repeated fields.
    std::optional<QString> combinedValue(const QString& name) const;

    const QList<Field>& fields() const { return m_fields; }
    bool isEmpty() const { return m_fields.isEmpty(); }
    qsizetype size() const { return m_fields.size(); }

    friend bool operator==(const HttpHeaders&, const HttpHeaders&) = default;

private:
    QList<Field> m_fields;
};

} // namespace kestrovin
