#pragma once

#include "engine/state/ValueProvider.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QSize>
#include <QUrl>

#include <functional>

namespace kestrovin {

// Loads and decodes an icon image (a network address or a local file) at a decode
// size; throws when it cannot.
using AchievementImageLoad = std::function<QCoro::Task<QImage>(QUrl url, QSize decodeSize)>;

// Icon images go through the app's image cache, with its disk cache for downloads.
extern const ValueProvider<AchievementImageLoad> achievementImageLoadProvider;

} // namespace kestrovin
