/*
 * Serves variable lookups from a replacement hash while a ScopedProcessEnvironment lives,
 * otherwise from the real environment; each scope saves the replacement it found and restores it
 * when destroyed, so scopes nest.
 */
#include "app/core/ProcessEnvironment.h"

#include <QByteArray>

namespace kestrovin {

namespace {
std::optional<QHash<QString, QString>> g_replacement;
}

std::optional<QString> ProcessEnvironment::value(const QString& name)
{
    if (g_replacement) {
        auto found = g_replacement->constFind(name);
        return found == g_replacement->constEnd() ? std::nullopt : std::optional<QString>(found.value());
    }
    const QByteArray key = name.toLocal8Bit();
    // A variable set to an empty string still counts as set here.
    if (!qEnvironmentVariableIsSet(key.constData()))
        return std::nullopt;
    return qEnvironmentVariable(key.constData());
}

ScopedProcessEnvironment::ScopedProcessEnvironment(QHash<QString, QString> variables)
    : m_previous(g_replacement)
{
    g_replacement = std::move(variables);
}

ScopedProcessEnvironment::~ScopedProcessEnvironment()
{
    g_replacement = m_previous;
}

} // namespace kestrovin
