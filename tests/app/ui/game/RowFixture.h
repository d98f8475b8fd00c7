#pragma once

#include "app/ui/game/AchievementIconImages.h"
#include "app/ui/game/AchievementIconSource.h"
#include "app/ui/game/IconLoadLimiter.h"
#include "engine/state/Container.h"

#include <QCoreApplication>
#include <QImage>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <stdexcept>

namespace kestrovin::test {

// What the fake icon lookup and image loader saw and answer.
struct IconWorld {
    // Names the lookup was asked for, in order.
    QStringList lookedUp;
    // Names that have a local file; those also listed in `undecodable` do not decode.
    QStringList localFiles;
    QStringList undecodable;
    // Every address the loader was asked for, in order.
    QList<QUrl> loads;
    QColor colour = QColor(200, 40, 40);
};

inline QCoro::Task<std::optional<QString>> fakeLookup(std::shared_ptr<IconWorld> world, QString name)
{
    world->lookedUp << name;
    if (world->localFiles.contains(name))
        co_return QStringLiteral("/cache/") + name;
    co_return std::nullopt;
}

inline QCoro::Task<QImage> fakeLoad(std::shared_ptr<IconWorld> world, QUrl url, QSize size)
{
    world->loads << url;
    if (url.isLocalFile() && world->undecodable.contains(url.fileName()))
        throw std::runtime_error("not an image");
    QImage image(size.isEmpty() ? QSize(8, 8) : size, QImage::Format_ARGB32);
    image.fill(world->colour);
    co_return image;
}

inline Overrides iconOverrides(std::shared_ptr<IconWorld> world, Overrides overrides = Overrides())
{
    overrides.add(achievementIconLookupProvider, ValueProvider<AchievementIconLookup>([world](Ref) -> AchievementIconLookup {
        return [world](qint64, QString name) { return fakeLookup(world, std::move(name)); };
    }));
    overrides.add(achievementImageLoadProvider, ValueProvider<AchievementImageLoad>([world](Ref) -> AchievementImageLoad {
        return [world](QUrl url, QSize size) { return fakeLoad(world, std::move(url), size); };
    }));
    return overrides;
}

// Lets queued events and microtasks run.
inline void settleEvents()
{
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
}

} // namespace kestrovin::test
