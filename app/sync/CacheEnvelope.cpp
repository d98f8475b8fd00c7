/*
 * Writes and reads the snapshot cache's file format. Encoding puts the version ahead of the
 * payload's own members and gzips the compact JSON. Decoding turns any gunzip, parse, shape or
 * version failure into none instead of an exception.
 */
#include "app/sync/CacheEnvelope.h"

#include "app/core/JsonFormatError.h"
#include "app/core/JsonRead.h"
#include "app/sync/Gzip.h"

#include <stdexcept>

namespace kestrovin {

namespace {

constexpr int cacheGzipLevel = 6;

} // namespace

QByteArray encodeCacheEnvelope(const OrderedJson& payload)
{
    if (!payload.isObject())
        throw std::invalid_argument("cache payload must be a JSON object");
    OrderedJson envelope = OrderedJson::object();
    envelope.insert(QStringLiteral("ver"), cacheEnvelopeVersion);
    // Copied after "ver", so the version is the first member and the payload keeps its own member
    // order.
    for (const auto& [key, value] : payload.members())
        envelope.insert(key, value);
    return gzipCompress(envelope.toCompactJson(), cacheGzipLevel);
}

std::optional<QJsonObject> decodeCacheEnvelope(const QByteArray& bytes)
{
    const std::optional<QByteArray> text = gzipDecompress(bytes);
    if (!text)
        return std::nullopt;
    QJsonDocument document;
    try {
        document = json::parseStrict(*text);
    } catch (const JsonFormatError&) {
        return std::nullopt;
    }
    if (!document.isObject())
        return std::nullopt;
    QJsonObject object = document.object();
    const QJsonValue version = object.value(QStringLiteral("ver"));
    // Only the numeric value is compared, so 2 and 2.0 pass, while a string "2" or a missing "ver"
    // fails the isDouble check.
    if (!version.isDouble() || version.toDouble() != cacheEnvelopeVersion)
        return std::nullopt;
    return object;
}

} // namespace kestrovin
