#pragma once

#include "app/steam/local/KeyValue.h"

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <utility>

namespace kestrovin::test {

// The conformance set of real Steam files. KESTROVIN_REAL_STEAM_DIR in the environment
// points elsewhere when the build's own guess (beside the source tree) does not hold.
inline QString realSteamDir()
{
    const QString fromEnvironment = qEnvironmentVariable("KESTROVIN_REAL_STEAM_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(KESTROVIN_REAL_STEAM_DIR) : fromEnvironment;
}

// Every file under a folder of the conformance set, sorted.
inline QStringList realSteamFilesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(realSteamDir() + QLatin1Char('/') + folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

inline QByteArray readFileBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

inline KeyValue kvText(const char* text)
{
    return KeyValue(QString::fromUtf8(text));
}

inline KeyValueMap kvMap(std::initializer_list<std::pair<const char*, KeyValue>> entries)
{
    KeyValueMap map;
    for (const auto& [key, value] : entries)
        map.insert(QString::fromUtf8(key), value);
    return map;
}

// A readable form of a tree for failure messages: {key: value, ...}; texts quoted.
inline QString describe(const KeyValueMap& map)
{
    QString out = QStringLiteral("{");
    bool first = true;
    for (const auto& [key, value] : map) {
        if (!first)
            out += QStringLiteral(", ");
        first = false;
        out += key + QStringLiteral(": ");
        if (const KeyValueMap* child = value.asMap())
            out += describe(*child);
        else if (value.isText())
            out += QLatin1Char('"') + value.textForm() + QLatin1Char('"');
        else if (value.isReal())
            out += value.textForm() + QStringLiteral("r");
        else
            out += value.textForm();
    }
    return out + QLatin1Char('}');
}

} // namespace kestrovin::test

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace kestrovin {
inline void PrintTo(const KeyValueMap& map, std::ostream* out)
{
    *out << test::describe(map).toStdString();
}
} // namespace kestrovin
