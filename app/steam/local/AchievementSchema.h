#pragma once

#include "app/steam/local/SchemaAchievement.h"
#include "app/steam/local/SchemaBit.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kestrovin {

class KeyValue;
class KeyValueMap;

// Calls the visitor for every achievement entry of a parsed schema tree, in file order,
// one at a time: root entries -> "stats" -> stat -> "bits" -> bit. Other shapes are passed over.
void iterateSchemaBits(const KeyValueMap& tree, const std::function<void(const SchemaBit&)>& visit);

// A display text: a text itself, or from a map of languages the language, else
// "english", else the first value. No value gives the empty text.
QString pickLocalizedText(const KeyValue* value, const QString& language);

// The achievements of a schema file, in file order. Throws FormatError.
QList<SchemaAchievement> parseAchievementSchema(const QByteArray& bytes,
                                                const QString& language = QStringLiteral("english"));

// The achievements of a parsed schema tree, in file order.
QList<SchemaAchievement> achievementsOfSchema(const KeyValueMap& tree, const QString& language);
// Bit key to API name of a parsed schema tree.
QHash<QString, QString> bitNamesOfSchema(const KeyValueMap& tree);
// The number of achievements of a parsed schema tree, without building them.
int countAchievementsOfSchema(const KeyValueMap& tree);

// The number of achievements of a schema file, counted in one pass over its bytes that
// builds no tree; always what countAchievementsOfSchema gives on the parsed file.
// Throws FormatError with the parser's message.
int countAchievementsInSchema(const QByteArray& bytes);

// Bit key to API name; empty when the bytes do not parse.
QHash<QString, QString> readSchemaBitNames(const QByteArray& bytes);

// API name to unlock time: the times of a stats file joined with a schema's bit names.
QHash<QString, qint64> joinUnlockTimes(const std::vector<std::pair<QString, qint64>>& times,
                                       const QHash<QString, QString>& bitNames);

// Bit key to unlock time (Unix seconds; 0 for a time that is not an integer), in file
// order; none when the bytes do not parse or have no "cache" map.
std::optional<std::vector<std::pair<QString, qint64>>> readUnlockTimes(const QByteArray& bytes);

// The number of unlock entries of a user stats file, counted without building a tree;
// none when it does not parse or has no "cache" map.
std::optional<int> countRecordedUnlocks(const QByteArray& bytes);

// Logs, once per file in a run, why a user stats file gives no unlock times: the
// parser's complaint, or a tree without its "cache" map. For a file whose
// countRecordedUnlocks or readUnlockTimes gave none.
void warnUnreadableStatsFile(const QString& path, const QByteArray& bytes);

} // namespace kestrovin
