/*
 * Table tests for the snapshot rules. Each MergeCase calls mergeSnapshot with app id 570, source
 * "web" and time 500, and compares the result with a snapshot built by merged. Stored entries come
 * from stored() and new ones from ach(), so the expected texts show which side each entry kept.
 * The verifyCompletion cases check that only the completion field changes, and a last test covers
 * isOtherOwner and unlockedCount.
 */
#include "app/sync/cache/SnapshotMerge.h"
#include "tests/app/sync/cache/SnapshotFixtures.h"

#include <gtest/gtest.h>

using namespace kestrovin;
using kestrovin::test::ach;
using kestrovin::test::stored;

namespace {

// stored is the snapshot already in the cache, or none. fresh is the writer's new list, gameName
// and owner are the writer's values, and expected is the whole snapshot the merge must return.
struct MergeCase {
    const char* name;
    std::optional<GameSnapshot> stored;
    bool sticky;
    QString gameName;
    QString owner;
    QList<Achievement> fresh;
    GameSnapshot expected;
};

// The stored side has its own name, time 100 and a completion proof. Every expected merge has no
// proof, so these cases also show that the merge drops a stored proof.
GameSnapshot storedSnapshot(QList<Achievement> achievements, std::optional<QString> owner = QStringLiteral("X"))
{
    return GameSnapshot{570, QStringLiteral("Stored name"), std::move(achievements), 100, QStringLiteral("community"),
                        std::move(owner), CompletionProof{100, 2}};
}

// The time is always 500 and the completion always empty. The source defaults to the stored
// "community"; only the nothing-stored case passes "web", which is the source the test hands the
// merge.
GameSnapshot merged(QList<Achievement> achievements, QString name = QStringLiteral("New name"),
                    std::optional<QString> owner = QStringLiteral("X"), QString source = QStringLiteral("community"))
{
    return GameSnapshot{570, std::move(name), std::move(achievements), 500, std::move(source), std::move(owner),
                        std::nullopt};
}

// The stored entry with the unlock state of a merge.
Achievement storedAs(const QString& name, bool unlocked, std::optional<qint64> time = std::nullopt)
{
    // Because this delegates to stored(), an expected entry keeps the stored texts, the hidden
    // flag and the icon; only unlocked and time vary.
    return stored(name, unlocked, time);
}

} // namespace

// The sticky case traced: stored A is unlocked at 100 and new A is locked, so A stays unlocked at
// 100. Stored B is locked and new B is unlocked at 200, so B becomes unlocked at 200. C exists
// only in the new list, so it is appended after the stored entries with its new texts.
TEST(MergeSnapshot, FollowsTheMergeRules)
{
    const QString X = QStringLiteral("X");
    const QString Y = QStringLiteral("Y");
    const QString name = QStringLiteral("New name");
    const auto A = QStringLiteral("A");
    const auto B = QStringLiteral("B");
    const auto C = QStringLiteral("C");
    const auto D = QStringLiteral("D");
    // In the duplicate case C appears twice in the new list. The later copy (unlocked at 9) takes
    // the slot of the first C, so C still comes before D.
    const std::vector<MergeCase> cases = {
        {"nothing stored: the new list as it is, with the given source and owner", std::nullopt, false, name, Y,
         {ach(A, true, 5), ach(B, false)},
         merged({ach(A, true, 5), ach(B, false)}, name, Y, QStringLiteral("web"))},
        {"non-sticky: the new state wins, stored texts stay, new entries go last",
         storedSnapshot({stored(A, true, 100), stored(B, false)}), false, name, X,
         {ach(A, false), ach(B, true, 200), ach(C, false)},
         merged({storedAs(A, false), storedAs(B, true, 200), ach(C, false)})},
        {"sticky: a stored unlock stays with its time",
         storedSnapshot({stored(A, true, 100), stored(B, false)}), true, name, X,
         {ach(A, false), ach(B, true, 200), ach(C, false)},
         merged({storedAs(A, true, 100), storedAs(B, true, 200), ach(C, false)})},
        {"sticky: a stored unlock without a time takes the new time",
         storedSnapshot({stored(A, true)}), true, name, X, {ach(A, true, 300)},
         merged({storedAs(A, true, 300)})},
        {"sticky: a stored time wins over a new one", storedSnapshot({stored(A, true, 100)}), true, name, X,
         {ach(A, true, 300)}, merged({storedAs(A, true, 100)})},
        {"non-sticky: a new time wins, a missing new time keeps the stored one",
         storedSnapshot({stored(A, true, 100), stored(B, true, 100)}), false, name, X,
         {ach(A, true, 300), ach(B, true)}, merged({storedAs(A, true, 300), storedAs(B, true, 100)})},
        {"entries missing from the new list are kept unchanged",
         storedSnapshot({stored(A, true, 100), stored(B, false)}), false, name, X, {ach(B, true, 7)},
         merged({storedAs(A, true, 100), storedAs(B, true, 7)})},
        {"a later duplicate replaces the earlier one in its place",
         storedSnapshot({stored(A, false)}), false, name, X,
         {ach(C, false), ach(D, false), ach(C, true, 9)}, merged({storedAs(A, false), ach(C, true, 9), ach(D, false)})},
        {"an empty name keeps the stored name; the source stays the stored one",
         storedSnapshot({stored(A, false)}), false, QString(), X, {ach(A, false)},
         merged({storedAs(A, false)}, QStringLiteral("Stored name"))},
        {"an empty stored owner becomes the writer",
         storedSnapshot({stored(A, false)}, QString()), false, name, Y, {ach(A, false)},
         merged({storedAs(A, false)}, name, Y)},
        {"a writer without an account keeps the stored owner",
         storedSnapshot({stored(A, false)}), false, name, QString(), {ach(A, false)},
         merged({storedAs(A, false)}, name, X)},
        {"an empty new list keeps every stored entry", storedSnapshot({stored(A, true, 1), stored(B, false)}),
         false, name, X, {}, merged({storedAs(A, true, 1), storedAs(B, false)})},
    };
    for (const MergeCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The constants 570, "web" and 500 match those in storedSnapshot and merged. The stored
        // snapshot's source "community" therefore survives unless nothing was stored.
        EXPECT_EQ(mergeSnapshot(row.sticky, 570, QStringLiteral("web"), row.stored, row.gameName, row.owner, row.fresh,
                                500),
                  row.expected);
    }
}

// With references unknown (nullopt), the kept proof passes through unchanged. With references
// known, a proof appears only when the owner is non-empty and every reference name is present and
// unlocked, matched case-sensitively. Its first value is the snapshot's time 500; an empty
// reference set gives none.
TEST(VerifyCompletion, ProvesOnlyAnOwnedListWithEveryReferenceUnlocked)
{
    // Values unlike any other proof in the table, so a kept proof passing through is recognisable.
    const CompletionProof kept{111, 9};
    const QList<Achievement> abUnlockedCLocked = {ach(QStringLiteral("a"), true, 1), ach(QStringLiteral("b"), true, 2),
                                                  ach(QStringLiteral("c"), false)};
    const QSet<QString> ab = {QStringLiteral("a"), QStringLiteral("b")};
    struct Case {
        const char* name;
        std::optional<QString> owner;
        QList<Achievement> achievements;
        ReferenceNames referenceNames;
        std::optional<CompletionProof> kept;
        std::optional<CompletionProof> expected;
    };
    const std::vector<Case> cases = {
        {"references unknown: the kept proof stays, locked entries or not", QStringLiteral("X"), abUnlockedCLocked,
         std::nullopt, kept, kept},
        {"references unknown and nothing kept: none", QStringLiteral("X"), abUnlockedCLocked, std::nullopt,
         std::nullopt, std::nullopt},
        {"every reference unlocked: proved at the write's time; others do not matter", QStringLiteral("X"),
         abUnlockedCLocked, ab, std::nullopt, CompletionProof{500, 2}},
        {"a fresh proof replaces the kept one", QStringLiteral("X"), abUnlockedCLocked, ab, kept,
         CompletionProof{500, 2}},
        {"a reference locked: none, even with a kept proof", QStringLiteral("X"), abUnlockedCLocked,
         QSet<QString>{QStringLiteral("a"), QStringLiteral("c")}, kept, std::nullopt},
        {"a reference the list lacks: none", QStringLiteral("X"), abUnlockedCLocked,
         QSet<QString>{QStringLiteral("a"), QStringLiteral("z")}, std::nullopt, std::nullopt},
        {"references empty: none", QStringLiteral("X"), abUnlockedCLocked, QSet<QString>{}, kept, std::nullopt},
        {"no owner: none", std::nullopt, abUnlockedCLocked, ab, kept, std::nullopt},
        {"empty owner: none", QString(), abUnlockedCLocked, ab, kept, std::nullopt},
        {"names match case exactly", QStringLiteral("X"), abUnlockedCLocked,
         QSet<QString>{QStringLiteral("A")}, std::nullopt, std::nullopt},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The input already carries proof {1, 1}, which no case expects, so each expectation
        // proves that verifyCompletion replaced it.
        const GameSnapshot snapshot{570, QStringLiteral("G"), row.achievements, 500, QStringLiteral("web"), row.owner,
                                    CompletionProof{1, 1}};
        const GameSnapshot verified = verifyCompletion(snapshot, row.referenceNames, row.kept);
        EXPECT_EQ(verified.completion, row.expected);
        // Putting the original proof back must give the input exactly, so any change outside
        // completion fails here.
        EXPECT_EQ(withCompletion(verified, snapshot.completion), snapshot); // nothing else changed
    }
}

// isOtherOwner is true only when both the stored owner and the writer are non-empty and they
// differ; an empty or missing owner on either side never counts as another owner.
TEST(SnapshotRules, OwnersAndCounts)
{
    const auto owned = [](std::optional<QString> owner) { return test::snapshotOf(1, {}, std::move(owner)); };
    EXPECT_TRUE(isOtherOwner(owned(QStringLiteral("X")), QStringLiteral("Y")));
    EXPECT_FALSE(isOtherOwner(owned(QStringLiteral("X")), QStringLiteral("X")));
    EXPECT_FALSE(isOtherOwner(owned(QStringLiteral("X")), QString()));
    EXPECT_FALSE(isOtherOwner(owned(QString()), QStringLiteral("Y")));
    EXPECT_FALSE(isOtherOwner(owned(std::nullopt), QStringLiteral("Y")));

    EXPECT_EQ(unlockedCount(test::snapshotOf(1, {ach(QStringLiteral("a"), true), ach(QStringLiteral("b"), false),
                                                 ach(QStringLiteral("c"), true)})),
              2);
    // An empty list counts zero unlocked entries.
    EXPECT_EQ(unlockedCount(test::snapshotOf(1, {})), 0);
}
