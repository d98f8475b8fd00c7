/*
 * Copies, hashes and converts the completion mark, either to a JSON tree or to compact text, with
 * the same key order in both.
 */
#include "app/core/model/CompletionProof.h"

#include "app/core/JsonRead.h"

namespace kestrovin {

CompletionProof CompletionProof::copyWith(const Changes& changes) const
{
    // The braced values follow the struct's field order: verifiedAt, then totalSeen.
    return {changes.verifiedAt.value_or(verifiedAt), changes.totalSeen.value_or(totalSeen)};
}

size_t qHash(const CompletionProof& proof, size_t seed)
{
    return qHashMulti(seed, proof.verifiedAt, proof.totalSeen);
}

CompletionProof completionProofFromJson(const QJsonObject& object)
{
    // Both members are optional and default to 0, so an empty object reads as {verifiedAt: 0,
    // totalSeen: 0}.
    return {json::optionalIntegerOf<qint64>(object, QStringLiteral("verifiedAt")).value_or(0),
            json::optionalIntegerOf<int>(object, QStringLiteral("totalSeen")).value_or(0)};
}

OrderedJson completionProofToJson(const CompletionProof& proof)
{
    return OrderedJson::object()
        .insert(QStringLiteral("verifiedAt"), proof.verifiedAt)
        .insert(QStringLiteral("totalSeen"), proof.totalSeen);
}

void writeCompletionProofJson(CompactJsonWriter& out, const CompletionProof& proof)
{
    out.beginObject();
    out.key(QLatin1StringView("verifiedAt"));
    out.value(proof.verifiedAt);
    out.key(QLatin1StringView("totalSeen"));
    out.value(proof.totalSeen);
    out.endObject();
}

} // namespace kestrovin
