#pragma once

#include "app/core/model/GameSnapshot.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace kestrovin {

// Reads the text of a snapshot cache file when it is exactly in the form this app
// writes (the envelope's "ver": 2, then the snapshot's members in their order, compact,
// with only the escapes the writer uses and integers of at most 15 digits). That form
// is read straight into the records, without a JSON tree.
//
// Anything else, including every text that would fail or be a miss, gives none, and the
// caller reads the text the general way. So this never decides an outcome of its own:
// for a text it accepts, the general reader would give the same snapshot.
class CanonicalSnapshotReader {
public:
    static std::optional<GameSnapshot> read(QByteArrayView text);

private:
    explicit CanonicalSnapshotReader(QByteArrayView text);

    std::optional<GameSnapshot> snapshot();
    std::optional<Achievement> achievement();
    std::optional<CompletionProof> completionProof();

    // Each consumes what it reads and answers false (or none) at the first byte that
    // does not fit; the reader is then abandoned.
    bool literal(QByteArrayView expected);
    bool peek(char c) const { return m_at != m_end && *m_at == c; }
    std::optional<QString> string();
    std::optional<qint64> integer(qint64 min, qint64 max);
    std::optional<bool> boolean();

    const char* m_at;
    const char* m_end;
};

} // namespace kestrovin
