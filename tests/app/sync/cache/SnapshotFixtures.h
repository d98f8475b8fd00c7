/*
 * Shared helpers for snapshot tests. The PrintTo overloads make gtest print a failing GameSnapshot
 * or Achievement as its compact JSON. ach and stored build achievements whose texts, icon and
 * hidden flag carry an origin word, so a merged result shows which side each entry came from.
 * snapshotOf wraps a list in a snapshot with fixed values, LogCapture collects log lines while it
 * lives, and readBytes and writeBytes handle raw files.
 */
#pragma once

#include "app/core/AppLog.h"
#include "app/core/model/Achievement.h"
#include "app/core/model/GameSnapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <ostream>

namespace kestrovin {

// Readable failure messages: records print as their JSON.
inline void PrintTo(const GameSnapshot& snapshot, std::ostream* out)
{
    *out << snapshotToJson(snapshot).toCompactJson().toStdString();
}

inline void PrintTo(const Achievement& achievement, std::ostream* out)
{
    *out << achievementToJson(achievement).toCompactJson().toStdString();
}

} // namespace kestrovin

namespace kestrovin::test {

// An achievement named `name` whose texts and icon tell which list it came from.
inline Achievement ach(const QString& name, bool unlocked, std::optional<qint64> time = std::nullopt,
                       const QString& origin = QStringLiteral("new"))
{
    Achievement achievement;
    achievement.apiName = name;
    achievement.displayName = origin + QStringLiteral(" title ") + name;
    achievement.description = origin + QStringLiteral(" text ") + name;
    // Only the "stored" origin sets hidden, so an entry's hidden flag also shows which side
    // supplied it.
    achievement.hidden = origin == QStringLiteral("stored");
    achievement.unlocked = unlocked;
    achievement.unlockTime = time;
    achievement.iconName = origin + QStringLiteral("_") + name + QStringLiteral(".jpg");
    return achievement;
}

inline Achievement stored(const QString& name, bool unlocked, std::optional<qint64> time = std::nullopt)
{
    return ach(name, unlocked, time, QStringLiteral("stored"));
}

inline GameSnapshot snapshotOf(int appId, QList<Achievement> achievements, std::optional<QString> owner = std::nullopt,
                               std::optional<CompletionProof> completion = std::nullopt)
{
    // The name is derived from the id (for example, 42 gives "Game 42"), the fourth field is
    // always 1000 and the source is always "community".
    return GameSnapshot{appId, QStringLiteral("Game %1").arg(appId), std::move(achievements), 1000,
                        QStringLiteral("community"), std::move(owner), completion};
}

// Every log line written while it lives.
struct LogCapture {
    std::shared_ptr<CapturingLogSink> sink = std::make_shared<CapturingLogSink>();
    // Members are built in declaration order, so the sink already exists when the registration
    // takes it.
    LogSinkRegistration registration{sink};
};

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, which looks the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    // Parent folders are created first and the mkpath result is ignored, so a folder that cannot
    // be made shows up as a failed open.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // The result is true only when the file opened and every byte was written, so a short write
    // returns false.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace kestrovin::test
