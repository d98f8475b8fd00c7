/*
 * Tests the content providers. The content source comes from the service locator and falls back to
 * a NoContentSource when nothing is registered. The index-derived providers report empty or
 * nullopt while an index is loading or reloading. Game content is fetched per app id.
 * ScriptedSource counts index fetches and delays each one by a virtual second, so the tests
 * control when loading finishes by advancing a VirtualClock installed through ClockOverride.
 */
#include "app/content/ContentProviders.h"
#include "app/content/NoContentSource.h"
#include "app/core/ServiceLocator.h"
#include "engine/async/ClockOverride.h"
#include "engine/async/VirtualClock.h"
#include "engine/state/Container.h"
#include "tests/support/Await.h"

#include <gtest/gtest.h>

using namespace kestrovin;
using namespace std::chrono_literals;
using kestrovin::test::spinUntil;

namespace {

// A source whose index arrives one virtual second after it is asked for.
class ScriptedSource final : public ContentSource {
public:
    // Returned as it is, so leaving it empty makes fetchIndex yield no index at all.
    std::optional<ContentIndex> index;
    // Lets tests check that many reads share one fetch per load.
    int indexCalls = 0;

    QCoro::Task<std::optional<ContentIndex>> fetchIndex() override
    {
        ++indexCalls;
        // Sleeping on the current clock means the index only arrives when the test advances the
        // virtual clock by a second.
        co_await Clock::current().sleep(1s);
        co_return std::optional<ContentIndex>(index);
    }
    QCoro::Task<std::optional<GameContent>> fetchGameContent(int appId) override
    {
        co_return GameContent(appId, QStringLiteral("Game %1").arg(appId), QStringLiteral("draft"), {});
    }
    QCoro::Task<ContentRefreshOutcome> refreshOutcome() override { co_return ContentRefreshOutcome(); }
    QCoro::Task<bool> reportProblem(int, QString, QString, QString, QString) override { co_return true; }
    QCoro::Task<bool> requestUpdate(int, QString) override { co_return true; }
};

// The hash is the only field the tests vary between entries sharing an app id, so equality checks
// can tell which one survived.
ContentIndexEntry entry(int appId, bool hasHints, const char* hash)
{
    return ContentIndexEntry{appId, QStringLiteral("draft"), QString::fromLatin1(hash), hasHints, 0, 0};
}

} // namespace

TEST(ContentProviders, SourceIsTheRegisteredOneElseNoContentSource)
{
    // Resetting before and after keeps registrations from leaking between tests.
    serviceLocator().resetForTests();
    {
        Container container;
        EXPECT_NE(std::dynamic_pointer_cast<NoContentSource>(container.read(contentSourceProvider)), nullptr);
    }
    auto registered = std::make_shared<ScriptedSource>();
    // A new Container is built after registering so the provider is read against the updated
    // locator.
    serviceLocator().registerInstance<ContentSource>(registered, QStringLiteral("ContentSource"));
    {
        Container container;
        EXPECT_EQ(container.read(contentSourceProvider), registered);
    }
    serviceLocator().resetForTests();
}

TEST(ContentProviders, EntriesAndHintFlagsFollowTheCurrentIndex)
{
    VirtualClock clock;
    ClockOverride useClock(clock);
    auto source = std::make_shared<ScriptedSource>();
    // App 10 appears twice: the first entry has hints, while the later one (hash "c") has none and
    // should replace it.
    source->index = ContentIndex{1, {entry(10, true, "a"), entry(11, true, "b"), entry(10, false, "c")}};
    // The override bypasses the service locator and hands every read the scripted source.
    Container container(Overrides().add(contentSourceProvider, ValueProvider<std::shared_ptr<ContentSource>>([source](Ref) {
        return std::shared_ptr<ContentSource>(source);
    })));
    auto watchEntries = container.listen(contentIndexEntriesProvider, [](const auto&) {});
    auto watchHints = container.listen(gameHasHintsProvider(10), [](const auto&) {});

    // Loading.
    EXPECT_TRUE(container.read(contentIndexEntriesProvider).isEmpty());
    // nullopt means not yet known, which is distinct from a loaded answer of false.
    EXPECT_EQ(container.read(gameHasHintsProvider(10)), std::nullopt);

    clock.advance(1s);
    const QMap<int, ContentIndexEntry> entries = container.read(contentIndexEntriesProvider);
    EXPECT_EQ(entries.keys(), (QList<int>{10, 11}));
    EXPECT_EQ(entries.value(10), entry(10, false, "c")); // the later entry wins
    EXPECT_EQ(container.read(gameHasHintsProvider(10)), false);
    EXPECT_EQ(container.read(gameHasHintsProvider(11)), true);
    // An app missing from a loaded index gives false, not nullopt.
    EXPECT_EQ(container.read(gameHasHintsProvider(99)), false);
    // Several reads of both providers still caused one fetch.
    EXPECT_EQ(source->indexCalls, 1);

    // Reloading shows nothing until the new index is there; no index at all is none.
    source->index.reset();
    // Invalidating the index alone is expected to reset the entries and hint providers derived
    // from it.
    container.invalidate(contentIndexProvider);
    EXPECT_TRUE(container.read(contentIndexEntriesProvider).isEmpty());
    EXPECT_EQ(container.read(gameHasHintsProvider(11)), std::nullopt);
    clock.advance(1s);
    // A finished load with no index looks the same as loading: empty entries and unknown hints.
    EXPECT_TRUE(container.read(contentIndexEntriesProvider).isEmpty());
    EXPECT_EQ(container.read(gameHasHintsProvider(11)), std::nullopt);
    EXPECT_EQ(source->indexCalls, 2);
}

TEST(ContentProviders, GameContentComesFromTheSourcePerGame)
{
    auto source = std::make_shared<ScriptedSource>();
    Container container(Overrides().add(contentSourceProvider, ValueProvider<std::shared_ptr<ContentSource>>([source](Ref) {
        return std::shared_ptr<ContentSource>(source);
    })));
    // No virtual clock is installed and fetchGameContent never sleeps, so polling with spinUntil
    // is enough for the value to arrive.
    ASSERT_TRUE(spinUntil([&] { return container.read(gameContentProvider(570)).hasValue(); }));
    EXPECT_EQ(container.read(gameContentProvider(570)).value()->name(), QStringLiteral("Game 570"));
}
