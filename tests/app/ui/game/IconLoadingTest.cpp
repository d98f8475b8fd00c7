/*
 * Tests of how achievement icons are found and fetched. IconLoadLimiter lets six loads hold a slot
 * at once and queues the rest in the order they asked. AchievementIconResolver first asks a file
 * lookup, then, when no file comes, waits on the limiter for a network slot. Its statuses run
 * placeholder without a name, resolving during the lookup, local on a file, and waiting then
 * network otherwise. The tests pin down how slots come back: release or dispose frees one once,
 * and a disposed waiter passes the slot it receives on. They also cover which names are looked up
 * and how the CDN URL encodes them.
 */
#include "app/ui/game/AchievementIconResolver.h"
#include "app/ui/game/AchievementIconSource.h"
#include "app/ui/game/IconLoadLimiter.h"
#include "app/core/BuildSettings.h"
#include "app/steam/online/SteamImageUrls.h"
#include "tests/app/ui/game/GameFakes.h"
#include "tests/support/Await.h"

#include <gtest/gtest.h>

using namespace kestrovin;
using kestrovin::test::GatedLookup;
using kestrovin::test::recordStatuses;
using kestrovin::test::spinUntil;
using Status = AchievementIconStatus;
using Statuses = std::vector<AchievementIconStatus>;

namespace {

// The id is pushed only after acquire resumes, so the holders vector shows who got a slot and in
// which order; callers drop the returned task.
QCoro::Task<> takeSlot(IconLoadLimiter* limiter, std::shared_ptr<std::vector<int>> holders, int id)
{
    co_await limiter->acquire();
    holders->push_back(id);
}

// With an empty file list the instant lookup answers nullopt for any name, so the resolver goes on
// to ask the limiter for a network slot.
std::shared_ptr<AchievementIconResolver> networkResolver(IconLoadLimiter& limiter, const QString& name)
{
    auto asked = std::make_shared<std::vector<QString>>();
    return AchievementIconResolver::create(570, name, kestrovin::test::instantLookup(asked), limiter);
}

} // namespace

TEST(IconLoadLimiter, SixStartAtOnceAndTheSeventhOnlyAfterReleaseHasReturned)
{
    IconLoadLimiter limiter;
    auto holders = std::make_shared<std::vector<int>>();
    for (int id = 0; id < 7; ++id)
        takeSlot(&limiter, holders, id);
    // Ids 0 to 5 got their slot without waiting; id 6 is queued.
    EXPECT_EQ(*holders, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(limiter.active(), 6);
    EXPECT_EQ(limiter.waiting(), 1);

    // release hands the freed slot to the queued waiter but resumes it later on the event loop,
    // which is why active stays at 6 and holders grows only after drainEvents.
    limiter.release();
    EXPECT_EQ(holders->size(), 6u) << "the waiter never resumes inside release";
    EXPECT_EQ(limiter.active(), 6) << "the slot passes on without changing the count";
    EXPECT_EQ(limiter.waiting(), 0);
    test::drainEvents();
    EXPECT_EQ(holders->back(), 6);

    // Eight releases against six holders: the two extra ones leave the count at zero.
    for (int i = 0; i < 8; ++i)
        limiter.release();
    EXPECT_EQ(limiter.active(), 0) << "never below zero";
}

TEST(IconLoadLimiter, WaitersGetSlotsInTheOrderTheyAsked)
{
    IconLoadLimiter limiter;
    auto holders = std::make_shared<std::vector<int>>();
    for (int id = 0; id < 10; ++id)
        takeSlot(&limiter, holders, id);
    // Ten asked, six hold and four wait; each release passes a slot to the next waiter in turn,
    // and the six releases after the check empty the limiter.
    for (int i = 0; i < 4; ++i)
        limiter.release();
    test::drainEvents();
    EXPECT_EQ(*holders, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    for (int i = 0; i < 6; ++i)
        limiter.release();
}

TEST(AchievementIconResolver, StatusSequences)
{
    struct Case {
        const char* what;
        std::optional<QString> name;
        int answer; // 0 a file, 1 no file, 2 the lookup throws, -1 never asked
        Statuses expected;
        std::optional<QString> file;
    };
    const std::vector<Case> cases = {
        // Without a name there is nothing to wait for: create answers with the status set.
        {"no name", std::nullopt, -1, {Status::placeholder}, std::nullopt},
        {"empty name", QString(), -1, {Status::placeholder}, std::nullopt},
        {"a file", QStringLiteral("a.jpg"), 0, {Status::resolving, Status::local}, QStringLiteral("/cache/a.jpg")},
        {"none", QStringLiteral("a.jpg"), 1, {Status::resolving, Status::waiting, Status::network}, std::nullopt},
        {"throwing", QStringLiteral("a.jpg"), 2, {Status::resolving, Status::waiting, Status::network}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IconLoadLimiter limiter;
        GatedLookup gate;
        auto resolver = AchievementIconResolver::create(570, c.name, gate.lookup(), limiter);
        auto seen = recordStatuses(*resolver);
        // The lookup was called during create, before any event was processed.
        if (c.answer >= 0) {
            ASSERT_EQ(gate.calls().size(), 1u);
            EXPECT_EQ(gate.calls()[0].iconName, *c.name);
            EXPECT_EQ(resolver->status(), Status::resolving);
            if (c.answer == 0)
                gate.answer(0, QStringLiteral("/cache/a.jpg"));
            else if (c.answer == 1)
                gate.answer(0, std::nullopt);
            else
                gate.fail(0);
        } else {
            EXPECT_TRUE(gate.calls().empty());
        }
        // Statuses arrive through the event loop, so the test spins until the expected number is
        // seen, then drains again so any extra status would show.
        ASSERT_TRUE(spinUntil([&] { return seen->size() == c.expected.size(); }));
        test::drainEvents();
        EXPECT_EQ(*seen, c.expected);
        EXPECT_EQ(resolver->file(), c.file);
        // Only a resolver that reached network holds a slot, and dispose must give it back.
        EXPECT_EQ(limiter.active(), c.expected.back() == Status::network ? 1 : 0);
        resolver->dispose();
        EXPECT_EQ(limiter.active(), 0);
    }
}

TEST(AchievementIconResolver, DisposedDuringTheLookupChangesNothingAfterwards)
{
    for (bool found : {true, false}) {
        IconLoadLimiter limiter;
        GatedLookup gate;
        auto resolver = AchievementIconResolver::create(570, QStringLiteral("a.jpg"), gate.lookup(), limiter);
        auto seen = recordStatuses(*resolver);
        // Disposed before the lookup answers; after the test's pointer is reset, the resolving
        // coroutine holds the last share.
        resolver->dispose();
        std::weak_ptr<AchievementIconResolver> weak = resolver;
        resolver.reset();
        EXPECT_FALSE(weak.expired()) << "the resolving coroutine still shares it";
        gate.answer(0, found ? std::optional<QString>(QStringLiteral("/cache/a.jpg")) : std::nullopt);
        ASSERT_TRUE(spinUntil([&] { return weak.expired(); }));
        // Neither local nor waiting follows the late answer, and no slot was taken.
        EXPECT_EQ(*seen, Statuses{Status::resolving});
        EXPECT_EQ(limiter.active(), 0);
    }
}

TEST(AchievementIconResolver, ReleaseGivesTheSlotBackOnce)
{
    IconLoadLimiter limiter;
    auto first = networkResolver(limiter, QStringLiteral("a.jpg"));
    auto second = networkResolver(limiter, QStringLiteral("b.jpg"));
    // Both lookups answer nullopt at once; draining lets each resolver move on and take a slot.
    test::drainEvents();
    ASSERT_EQ(limiter.active(), 2);
    // A second release and a later dispose give nothing more back, so the count drops by one only.
    first->release();
    first->release();
    first->dispose();
    EXPECT_EQ(limiter.active(), 1);
    second->dispose();
    EXPECT_EQ(limiter.active(), 0);
}

TEST(AchievementIconResolver, SeventhWaitsAndADisposedWaiterPassesItsSlotOn)
{
    IconLoadLimiter limiter;
    std::vector<std::shared_ptr<AchievementIconResolver>> resolvers;
    // Eight resolvers against six slots: the last two queue in order.
    for (int i = 0; i < 8; ++i)
        resolvers.push_back(networkResolver(limiter, QStringLiteral("icon%1.jpg").arg(i)));
    test::drainEvents();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(resolvers[i]->status(), Status::network) << i;
    EXPECT_EQ(resolvers[6]->status(), Status::waiting);
    EXPECT_EQ(resolvers[7]->status(), Status::waiting);

    // The seventh goes away while waiting: the slot it gets goes straight to the eighth.
    resolvers[6]->dispose();
    // The freed slot goes first to the disposed seventh, which passes it straight to the eighth;
    // six stay active and nobody waits.
    resolvers[0]->release();
    test::drainEvents();
    EXPECT_EQ(resolvers[6]->status(), Status::waiting);
    // The disposed resolver reports released yet keeps its last status, waiting.
    EXPECT_TRUE(resolvers[6]->released());
    EXPECT_EQ(resolvers[7]->status(), Status::network);
    EXPECT_EQ(limiter.active(), 6);
    EXPECT_EQ(limiter.waiting(), 0);
    for (auto& resolver : resolvers)
        resolver->dispose();
    test::drainEvents();
    EXPECT_EQ(limiter.active(), 0);
    EXPECT_EQ(limiter.waiting(), 0);
}

TEST(AchievementIconResolver, ANewIconNamePassesTheOldSlotToTheNextWaiter)
{
    IconLoadLimiter limiter;
    std::vector<std::shared_ptr<AchievementIconResolver>> resolvers;
    for (int i = 0; i < 7; ++i)
        resolvers.push_back(networkResolver(limiter, QStringLiteral("icon%1.jpg").arg(i)));
    test::drainEvents();
    // The row's icon name changes: its old resolver goes, a new one queues behind.
    resolvers[2]->dispose();
    // The replacement queues at the end, behind the seventh, so the slot freed by dispose goes to
    // the seventh.
    resolvers[2] = networkResolver(limiter, QStringLiteral("renamed.jpg"));
    test::drainEvents();
    EXPECT_EQ(resolvers[6]->status(), Status::network);
    EXPECT_EQ(resolvers[2]->status(), Status::waiting);
    for (auto& resolver : resolvers)
        resolver->dispose();
    test::drainEvents();
    EXPECT_EQ(limiter.active(), 0);
    EXPECT_EQ(limiter.waiting(), 0);
}

TEST(AchievementIconResolver, FiveHundredWaitersDisposedAtOnceDrainWithoutRecursion)
{
    IconLoadLimiter limiter;
    std::vector<std::shared_ptr<AchievementIconResolver>> resolvers;
    // 506 is six slot holders plus 500 waiters.
    for (int i = 0; i < 506; ++i)
        resolvers.push_back(networkResolver(limiter, QStringLiteral("icon%1.jpg").arg(i)));
    test::drainEvents();
    ASSERT_EQ(limiter.waiting(), 500);
    // Each disposed waiter passes the slot it receives on to the next, 500 times over; the counts
    // reach zero only while the event loop spins, not inside a release.
    for (auto& resolver : resolvers)
        resolver->dispose();
    resolvers.clear();
    ASSERT_TRUE(spinUntil([&] { return limiter.waiting() == 0 && limiter.active() == 0; }));
}

TEST(AchievementIconResolver, IconNamesThatAreNoPlainFileAreNeverLookedUp)
{
    // Every name, looked up or not, is asked for in the game's folder on the CDN.
    const QString folder = build::steamCdnBase() + QStringLiteral("/steamcommunity/public/images/apps/570/");
    struct Case {
        QString name;
        bool lookedUp;
        QString urlTail;
    };
    // Empty, "." and "..", and names with a slash, backslash or NUL never reach the lookup; "?",
    // "#" and "%" do not stop it. Non-empty names end at network, because this lookup finds no
    // file.
    const std::vector<Case> cases = {
        {QString(), false, QString()},
        {QStringLiteral("."), false, QString()},
        {QStringLiteral(".."), false, QString()},
        {QStringLiteral("a/b"), false, QStringLiteral("a%2Fb")},
        {QStringLiteral("a\\b"), false, QStringLiteral("a%5Cb")},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), false, QStringLiteral("a%00b")},
        {QStringLiteral("x?y#z%.jpg"), true, QStringLiteral("x%3Fy%23z%25.jpg")},
        {QStringLiteral("ok.jpg"), true, QStringLiteral("ok.jpg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        IconLoadLimiter limiter;
        auto asked = std::make_shared<std::vector<QString>>();
        auto resolver = AchievementIconResolver::create(570, c.name, kestrovin::test::instantLookup(asked), limiter);
        test::drainEvents();
        EXPECT_EQ(!asked->empty(), c.lookedUp);
        EXPECT_EQ(resolver->status(), c.name.isEmpty() ? Status::placeholder : Status::network);
        const QUrl url = achievementIconUrl(570, c.name);
        // The tail is the name percent-encoded as one path segment: "/" becomes %2F, "\" %5C, NUL
        // %00, "?" %3F, "#" %23 and "%" %25, so no query or fragment appears.
        EXPECT_EQ(url.toString(QUrl::FullyEncoded), folder + c.urlTail);
        EXPECT_TRUE(url.query().isEmpty());
        EXPECT_TRUE(url.fragment().isEmpty());
        resolver->dispose();
    }
    // Without a name the URL is the game's folder alone.
    EXPECT_EQ(achievementIconUrl(570, std::nullopt).toString(), folder);
}
