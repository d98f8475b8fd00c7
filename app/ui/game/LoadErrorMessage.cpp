/*
 * Maps a failed load's exception to a message for the user. It rethrows the stored exception and
 * catches it by type.
 */
#include "app/ui/game/LoadErrorMessage.h"

#include "app/steam/online/SteamProfileNotPublic.h"
#include "engine/http/HttpFailure.h"

namespace kestrovin {

QString loadErrorMessage(const std::exception_ptr& error)
{
    try {
        // A null pointer skips the rethrow and falls through to the generic message.
        if (error)
            std::rethrow_exception(error);
    } catch (const SteamProfileNotPublic&) {
        return QStringLiteral(
            "Kestrovin reads your achievements from Steam's public Community page, and that page reports your "
            "profile as closed. It found nothing for this game in Steam's local files either, so there is nothing "
            "to fall back on. Set \"My profile\" and \"Game details\" to Public in your Steam privacy settings.");
    } catch (const HttpFailure&) {
        return QStringLiteral("Couldn't reach Steam. Check your connection and try again.");
    } catch (...) {
    }
    // Reached for a null error and for any exception type not caught above.
    return QStringLiteral("Something went wrong. Please try again.");
}

} // namespace kestrovin
