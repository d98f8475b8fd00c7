#pragma once

#include "app/content/ContentIndexEntry.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>

namespace kestrovin {

// The public coverage index: every game with curated content, in document order.
struct ContentIndex {
    int version = 1;
    QList<ContentIndexEntry> games;

    friend bool operator==(const ContentIndex&, const ContentIndex&) = default;
};

// Elements of "games" that are not objects are skipped; a malformed entry, or a
// "version" that is not a number, throws JsonFormatError.
ContentIndex contentIndexFromJson(const QJsonObject& object);
// Compact JSON: {"version", "games"} in this order.
QByteArray contentIndexToJson(const ContentIndex& index);

} // namespace kestrovin
