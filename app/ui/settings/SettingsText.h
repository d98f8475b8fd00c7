#pragma once

#include "app/core/model/ThemeMode.h"

#include <QString>

namespace kestrovin {

// "Using SteamID <id>" (shown upper-cased).
QString usingSteamIdText(const QString& steamId);
// "System", "Light", "Dark".
QString themeModeLabel(ThemeMode mode);

// The fixed texts of the settings page.
namespace settingsText {
extern const QString heading;
extern const QString steamAccountTitle;
extern const QString detected;
extern const QString notDetected;
extern const QString preferencesTitle;
extern const QString hideGuaranteedTitle;
extern const QString hideGuaranteedSubtitle;
extern const QString themeTitle;
extern const QString themeSubtitle;
extern const QString privacyTitle;
extern const QString crashReportsTitle;
extern const QString crashReportsSubtitle;
extern const QString crashReportsRestartNote;
extern const QString tipsTitle;
extern const QString borderlessTip;
} // namespace settingsText

} // namespace kestrovin
