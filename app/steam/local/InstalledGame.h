#pragma once

#include <QString>

#include <optional>

namespace kestrovin {

// One installed app, read from its app manifest.
struct InstalledGame {
    qint64 appId = 0;
    QString name;
    std::optional<QString> installDir;
    std::optional<qint64> lastPlayed;

    bool operator==(const InstalledGame&) const = default;
};

} // namespace kestrovin
