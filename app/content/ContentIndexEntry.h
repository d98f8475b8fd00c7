#pragma once

#include "app/core/OrderedJson.h"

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

// Throws JsonFormatError when a present member has the wrong type. Numbers far outside
// the int range are held at its bounds.
ContentIndexEntry contentIndexEntryFromJson(const QJsonObject& object);
// The keys in field order.
OrderedJson contentIndexEntryToJson(const ContentIndexEntry& entry);

} // namespace kestrovin
