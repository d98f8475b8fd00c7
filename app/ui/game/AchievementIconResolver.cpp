/*
 * Resolves one icon's source in a coroutine that create starts and that holds a shared pointer to
 * the resolver, so the object lives until the coroutine ends. It tries a local lookup first, then
 * waits for a limiter slot before reporting the network status. dispose marks the resolver,
 * returns any held slot and disconnects listeners, and each step after an await checks that mark.
 */
#include "app/ui/game/AchievementIconResolver.h"

#include "app/steam/local/SteamFileAccess.h"
#include "app/ui/game/IconLoadLimiter.h"

namespace kestrovin {

AchievementIconResolver::AchievementIconResolver(qint64 appId, std::optional<QString> iconName,
                                                 IconLoadLimiter& limiter)
    : m_appId(appId)
    , m_iconName(std::move(iconName))
    , m_limiter(&limiter)
{
}

std::shared_ptr<AchievementIconResolver> AchievementIconResolver::create(qint64 appId, std::optional<QString> iconName,
                                                                         AchievementIconLookup lookup,
                                                                         IconLoadLimiter& limiter)
{
    std::shared_ptr<AchievementIconResolver> resolver(new AchievementIconResolver(appId, std::move(iconName), limiter));
    resolve(resolver, std::move(lookup));
    return resolver;
}

QCoro::Task<> AchievementIconResolver::resolve(std::shared_ptr<AchievementIconResolver> self, AchievementIconLookup lookup)
{
    // No name, or an empty one, goes straight to the placeholder with neither a lookup nor a slot.
    if (!self->m_iconName || self->m_iconName->isEmpty()) {
        self->setStatus(AchievementIconStatus::placeholder);
        co_return;
    }

    // A name that is not a plain file name ("..", "a/b", ...) is never looked up: it
    // counts as no file and the image server is asked for it, encoded.
    std::optional<QString> file;
    if (isPlainFileName(*self->m_iconName) && lookup) {
        try {
            file = co_await lookup(self->m_appId, *self->m_iconName);
        } catch (...) {
            file.reset();
        }
    }
    if (self->m_disposed)
        co_return;

    if (file) {
        self->m_file = std::move(file);
        self->setStatus(AchievementIconStatus::local);
        co_return;
    }

    self->setStatus(AchievementIconStatus::waiting);
    // From here the slot is held; it goes back through release, either just below when disposed
    // meanwhile, or later through dispose.
    co_await self->m_limiter->acquire();
    self->m_holdsSlot = true;
    if (self->m_disposed) {
        self->release();
        co_return;
    }
    self->setStatus(AchievementIconStatus::network);
}

void AchievementIconResolver::setStatus(AchievementIconStatus status)
{
    // Once disposed, the status stops changing; a repeated status emits nothing.
    if (m_disposed || m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void AchievementIconResolver::release()
{
    if (!m_holdsSlot || m_released)
        return;
    m_released = true;
    m_limiter->release();
}

void AchievementIconResolver::dispose()
{
    m_disposed = true;
    release();
    disconnect(this, nullptr, nullptr, nullptr);
}

} // namespace kestrovin
