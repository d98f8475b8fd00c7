#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace kestrovin {

// A SteamID64 as the account readers give it: exactly 17 ASCII digits.
bool isSteamId64(const QString& steamId);

// The account's privacy settings on the Steam Community site: the Community base, then
// "/profiles/<id>/edit/settings", the id as its own path segment. None for anything
// that is not a SteamID64, so outside text never reaches the address.
std::optional<QUrl> steamPrivacySettingsUrl(const QString& communityBase, const QString& steamId);

// "Couldn't open your browser — visit <host> and open your privacy settings manually."
QString openPrivacySettingsFailedText(const QString& communityBase);

} // namespace kestrovin
