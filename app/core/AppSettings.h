#pragma once

#include "app/core/OrderedJson.h"
#include "app/core/WindowBounds.h"
#include "app/core/model/LibraryFilter.h"
#include "app/core/model/ThemeMode.h"

#include <QJsonObject>
#include <QList>

#include <optional>

namespace kestrovin {

// The user's settings, as kept in "settings.json".
struct AppSettings {
    bool hideGuaranteed = false;
    LibraryFilter libraryFilter = LibraryFilter::all;
    ThemeMode themeMode = ThemeMode::system;
    std::optional<int> lastOpenedAppId;
    QList<int> requestedAppIds; // a set: no duplicates, in order of first appearance
    QList<int> reportedAppIds; // the same
    std::optional<WindowBounds> windowBounds;
    bool windowMaximized = false;
    bool crashReportsEnabled = true;

    // A given value replaces its field; an absent one keeps the old value, so the two
    // optional fields cannot be cleared this way.
    struct Changes {
        std::optional<bool> hideGuaranteed = {};
        std::optional<LibraryFilter> libraryFilter = {};
        std::optional<ThemeMode> themeMode = {};
        std::optional<int> lastOpenedAppId = {};
        std::optional<QList<int>> requestedAppIds = {};
        std::optional<QList<int>> reportedAppIds = {};
        std::optional<WindowBounds> windowBounds = {};
        std::optional<bool> windowMaximized = {};
        std::optional<bool> crashReportsEnabled = {};
    };

    friend bool operator==(const AppSettings&, const AppSettings&) = default;
};

AppSettings copyWithSettings(const AppSettings& settings, const AppSettings::Changes& changes);

// Throws JsonFormatError for a value of a wrong type; unknown filter and theme names
// fall back to their defaults.
AppSettings settingsFromJson(const QJsonObject& object);
OrderedJson settingsToJson(const AppSettings& settings);

// The id set with the id appended when it is new.
QList<int> withAppId(QList<int> ids, int appId);

} // namespace kestrovin
