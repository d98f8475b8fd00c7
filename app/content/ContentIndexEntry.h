#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace kestrovin {

// One game of the public coverage index.
struct ContentIndexEntry {
    int appId = 0;
    QString coverageStatus = QStringLiteral("draft");
    // A different hash means the game's content changed.
    QString hash;
    bool hasHints = false;
    int missableCount = 0;
    int hintsCount = 0;

    friend bool operator==(const ContentIndexEntry&, const ContentIndexEntry&) = default;
};

// Throws ContentFormatError when a present member has the wrong type.
ContentIndexEntry contentIndexEntryFromJson(const QJsonObject& object);
// Compact JSON with the keys in field order.
QByteArray contentIndexEntryToJson(const ContentIndexEntry& entry);

} // namespace kestrovin
