/*
 * Checks the account-private flag, which the container derives from the Web API client's private
 * mark for the current Steam id. Each test builds the container through start(), overriding the id
 * and the shared client. It keeps the flag subscribed and reads it through isPrivate() once the
 * virtual clock has settled. Marks for another id, a mark 24 virtual hours old, and an empty id
 * all leave the flag false.
 */
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/steam/online/ApiHttpClient.h"
#include "app/steam/online/SteamClients.h"
#include "app/steam/online/SteamWebApiClient.h"
#include "app/sync/follow/AccountPrivate.h"
#include "tests/app/sync/follow/FollowFixtures.h"

#include <chrono>

using namespace kestrovin;
using namespace kestrovin::test;
using namespace std::chrono_literals;

namespace {

const QString account = QStringLiteral("76561197960265829");
const QString otherAccount = QStringLiteral("76561197960265830");

// The flag over a real Web API client whose private mark the test sets; the client
// never sends a request here.
class AccountPrivateTest : public FollowTest {
protected:
    void start(const QString& steamId)
    {
        container = std::make_unique<Container>(
            Overrides()
                .add(steamIdProvider, ValueProvider<QString>([steamId](Ref) { return steamId; }))
                .add(steamWebApiClientProvider,
                     ValueProvider<std::shared_ptr<SteamWebApiClient>>([this](Ref) { return client; })));
        // The no-op listener held in banner keeps the flag listened to for the whole test, so
        // later marks can reach it.
        banner = container->listen(accountPrivateProvider, [](const bool&) {});
    }
    bool isPrivate()
    {
        // Runs pending work first; a read straight after markPrivate still returns the old value
        // until this runs.
        clock.settle();
        return container->read(accountPrivateProvider);
    }

    // start hands this same client to the container through this, so markPrivate calls made in the
    // tests reach the flag.
    std::shared_ptr<SteamWebApiClient> client =
        std::make_shared<SteamWebApiClient>(createApiHttpClient(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("english"));
    std::unique_ptr<Container> container;
    Subscription banner;
};

} // namespace

TEST_F(AccountPrivateTest, FollowsTheClientsMarkForTheCurrentAccount)
{
    start(account);
    EXPECT_FALSE(isPrivate());

    client->markPrivate(account);
    EXPECT_FALSE(container->read(accountPrivateProvider)) << "re-read only after the current work";
    EXPECT_TRUE(isPrivate());
    client->markPrivate(otherAccount);
    EXPECT_FALSE(isPrivate());
}

TEST_F(AccountPrivateTest, AMarkMadeBeforeTheFirstReadCountsAndAnExpiredOneDoesNot)
{
    client->markPrivate(account);
    start(account);
    EXPECT_TRUE(isPrivate());

    // The mark is found expired by the next one who asks, and the flag follows.
    clock.advance(24h);
    EXPECT_FALSE(client->isMarkedPrivate(account));
    EXPECT_FALSE(isPrivate());
}

TEST_F(AccountPrivateTest, WithoutAnAccountTheFlagIsNeverSet)
{
    client->markPrivate(account);
    // The account was marked before start, yet an empty id still leaves the flag false.
    start(QString());
    EXPECT_FALSE(isPrivate());
    // Marking the empty id itself does not set the flag either.
    client->markPrivate(QString());
    EXPECT_FALSE(isPrivate());
}
