#pragma once

#include <QString>

#include <optional>

namespace kestrovin {

// One achievement of an app's schema, from the local schema file or Steam's catalog.
struct SchemaAchievement {
    QString apiName;
    QString displayName;
    std::optional<QString> description;
    bool hidden = false;
    std::optional<QString> icon;

    bool operator==(const SchemaAchievement&) const = default;
};

} // namespace kestrovin
