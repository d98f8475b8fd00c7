#pragma once

#include <QString>

#include <optional>

namespace kestrovin {

// Store data of one app.
struct StoreItem {
    int appId = 0;
    QString name; // empty when the store gave none
    std::optional<QString> headerUrl;
    std::optional<QString> heroUrl;
    std::optional<QString> capsuleUrl;

    bool operator==(const StoreItem&) const = default;
};

} // namespace kestrovin
