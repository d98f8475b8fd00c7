#pragma once

#include "app/ui/game/AchievementIconResolver.h"
#include "engine/state/ValueProvider.h"

#include <QUrl>

#include <optional>

namespace kestrovin {

// The file an icon name names in the game's folder of Steam's library cache, looked up
// through the registered installation reader.
extern const ValueProvider<AchievementIconLookup> achievementIconLookupProvider;

// The image server's address of an achievement icon. The name is one path segment,
// percent-encoded, so "?", "#", "%" or "/" in it cannot change the request; an absent
// name, "." and ".." are the empty segment.
QUrl achievementIconUrl(qint64 appId, const std::optional<QString>& iconName);

} // namespace kestrovin
