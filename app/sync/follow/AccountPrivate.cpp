#include "app/sync/follow/AccountPrivate.h"

#include "app/steam/local/SteamInstallationHolders.h"
#include "app/steam/online/SteamClients.h"
#include "engine/async/Microtasks.h"

#include <QObject>

namespace kestrovin {

const NotifierProvider<AccountPrivateFlag> accountPrivateFlagProvider;

const ValueProvider<bool> accountPrivateProvider([](Ref ref) { return ref.watch(accountPrivateFlagProvider); });

bool AccountPrivateFlag::build(Ref ref)
{
    const QString steamId = ref.watch(steamIdProvider);
    const std::shared_ptr<SteamWebApiClient> client = ref.watch(steamWebApiClientProvider);
    // Asking may clear an expired mark, which is told to the listener below.
    const auto evaluate = [steamId, weak = std::weak_ptr<SteamWebApiClient>(client)] {
        const auto live = weak.lock();
        return !steamId.isEmpty() && live && live->isMarkedPrivate(steamId);
    };
    if (!client)
        return false;
    const bool initial = evaluate();

    // Re-read in a microtask, so no holder changes while another one builds.
    const QMetaObject::Connection connection = QObject::connect(
        client.get(), &SteamWebApiClient::privateProfileSteamIdChanged, [this, evaluate, token = ref.token()] {
            scheduleMicrotask([this, evaluate, token] {
                if (token.isCurrent())
                    setState(evaluate());
            });
        });
    ref.onDispose([connection] { QObject::disconnect(connection); });
    return initial;
}

} // namespace kestrovin
