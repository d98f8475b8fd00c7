#pragma once

#include "app/core/CompactJsonWriter.h"
#include "app/core/OrderedJson.h"

#include <QJsonObject>

#include <optional>

namespace kestrovin {

// The mark that a game was confirmed complete.
struct CompletionProof {
    qint64 verifiedAt = 0; // Unix seconds
    int totalSeen = 0;

    struct Changes {
        std::optional<qint64> verifiedAt = {};
        std::optional<int> totalSeen = {};
    };
    CompletionProof copyWith(const Changes& changes) const;

    friend bool operator==(const CompletionProof&, const CompletionProof&) = default;
};

size_t qHash(const CompletionProof& proof, size_t seed = 0);

// Throws JsonFormatError.
CompletionProof completionProofFromJson(const QJsonObject& object);
OrderedJson completionProofToJson(const CompletionProof& proof);
// The same object written straight into compact text.
void writeCompletionProofJson(CompactJsonWriter& out, const CompletionProof& proof);

} // namespace kestrovin
