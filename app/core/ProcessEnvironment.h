#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace kestrovin {

// The process environment as the app reads it. Tests replace it for a scope, so no
// test has to change the real environment of the test program.
class ProcessEnvironment {
public:
    // The variable's value; none when it is not set.
    static std::optional<QString> value(const QString& name);
};

// Replaces the environment for its lifetime: only the given variables are set.
class ScopedProcessEnvironment {
public:
    explicit ScopedProcessEnvironment(QHash<QString, QString> variables);
    ~ScopedProcessEnvironment();
    ScopedProcessEnvironment(const ScopedProcessEnvironment&) = delete;
    ScopedProcessEnvironment& operator=(const ScopedProcessEnvironment&) = delete;

private:
    std::optional<QHash<QString, QString>> m_previous;
};

} // namespace kestrovin
