#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace kestrovin {

// One tile of the collage: the game's cover, or a placeholder with its name.
struct ShowcaseTile {
    std::optional<QImage> image;
    QString name;
};

} // namespace kestrovin
