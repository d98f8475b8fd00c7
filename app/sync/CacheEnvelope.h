#pragma once

#include "app/core/OrderedJson.h"

#include <QByteArray>
#include <QJsonObject>

#include <optional>

namespace kestrovin {

// The format of every file in the snapshot cache: a JSON object whose first member is
// "ver": 2, followed by the payload's members in their own order, as compact UTF-8,
// gzip-compressed at level 6.
inline constexpr int cacheEnvelopeVersion = 2;

// `payload` must be an object.
QByteArray encodeCacheEnvelope(const OrderedJson& payload);

// The whole object (with its "ver"), or none when the bytes do not gunzip, are not
// well-formed UTF-8, are not a JSON object, or carry another version. Never logs: an
// old or damaged cache file is simply not there.
std::optional<QJsonObject> decodeCacheEnvelope(const QByteArray& bytes);

} // namespace kestrovin
