/*
 * Builds the Steam Community privacy-settings address for an account, and the text shown when it
 * cannot be opened. The id must be 17 ASCII digits, and the joined address must parse in strict
 * mode with a scheme and a host. If either check fails, no address is returned.
 */
#include "app/ui/settings/PrivacySettingsUrl.h"

#include <algorithm>

namespace kestrovin {

bool isSteamId64(const QString& steamId)
{
    return steamId.size() == 17
        && std::all_of(steamId.cbegin(), steamId.cend(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

std::optional<QUrl> steamPrivacySettingsUrl(const QString& communityBase, const QString& steamId)
{
    if (!isSteamId64(steamId))
        return std::nullopt;
    QString base = communityBase;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // A digits-only id comes out of percent-encoding unchanged and stays a single path segment.
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(steamId));
    QUrl url(base + QStringLiteral("/profiles/") + segment + QStringLiteral("/edit/settings"), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString openPrivacySettingsFailedText(const QString& communityBase)
{
    return QStringLiteral("Couldn't open your browser \u2014 visit ") + QUrl(communityBase).host()
        + QStringLiteral(" and open your privacy settings manually.");
}

} // namespace kestrovin
