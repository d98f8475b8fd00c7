#pragma once

#include "app/core/CompactJsonWriter.h"
#include "app/core/OrderedJson.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace kestrovin {

// The format of every file in the snapshot cache: a JSON object whose first member is
// "ver": 2, followed by the payload's members in their own order, as compact UTF-8,
// gzip-compressed at level 6.
inline constexpr int cacheEnvelopeVersion = 2;

// `payload` must be an object.
QByteArray encodeCacheEnvelope(const OrderedJson& payload);
// The same file from members written straight into the envelope's object, after its
// "ver": `writePayloadMembers` writes the payload's members in their order.
QByteArray encodeCacheEnvelope(qsizetype expectedSize, const std::function<void(CompactJsonWriter&)>& writePayloadMembers);

// The whole object (with its "ver"), or none when the bytes do not gunzip, are not
// well-formed UTF-8, are not a JSON object, or carry another version. Never logs: an
// old or damaged cache file is simply not there.
std::optional<QJsonObject> decodeCacheEnvelope(const QByteArray& bytes);
// The same for the text inside the gzip stream.
std::optional<QJsonObject> decodeCacheEnvelopeText(const QByteArray& text);

// The opened envelope of a cache file, or none when the file is missing (a dangling
// link too) or its envelope does not open. Throws StorageError when the file is there
// but cannot be read. Safe on any thread.
std::optional<QJsonObject> readCacheEnvelopeFile(const QString& path);
// The bytes of a cache file, or none when it is missing (a dangling link too). Throws
// StorageError when the file is there but cannot be read, or is no regular file.
std::optional<QByteArray> readCacheFile(const QString& path);

} // namespace kestrovin
