/*
 * Holds the settings page's fixed English texts and two helpers: one formats the line that names
 * the Steam id, the other names a theme. The sections read these strings when they build their
 * rows. The privacy section puts the restart note on its own line after the crash-report subtitle.
 */
#include "app/ui/settings/SettingsText.h"

namespace kestrovin {

QString usingSteamIdText(const QString& steamId)
{
    // The id is joined as given. SteamAccountRow calls this only for a non-empty id.
    return QStringLiteral("Using SteamID ") + steamId;
}

QString themeModeLabel(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::system:
        return QStringLiteral("System");
    case ThemeMode::light:
        return QStringLiteral("Light");
    case ThemeMode::dark:
        return QStringLiteral("Dark");
    }
    // Reached only for a value outside the three enumerators, such as a cast integer. The choice
    // then shows an empty label.
    return {};
}

namespace settingsText {
const QString heading = QStringLiteral("Settings");
const QString steamAccountTitle = QStringLiteral("Steam account");
const QString detected = QStringLiteral("Detected from your Steam install");
const QString notDetected = QStringLiteral("Not detected \u2014 log into Steam on this PC, then reopen the app");
const QString preferencesTitle = QStringLiteral("Preferences");
const QString hideGuaranteedTitle = QStringLiteral("Hide guaranteed achievements by default");
const QString hideGuaranteedSubtitle = QStringLiteral("Collapse story achievements you'll unlock just by finishing the game.");
const QString themeTitle = QStringLiteral("Theme");
const QString themeSubtitle = QStringLiteral("Match your system, or force light or dark.");
const QString privacyTitle = QStringLiteral("Privacy");
const QString crashReportsTitle = QStringLiteral("Send crash reports");
const QString crashReportsSubtitle =
    QStringLiteral("Helps us fix what breaks. No Steam identity \u2014 just crash data and a random install id.");
const QString crashReportsRestartNote = QStringLiteral("Crash reporting starts again the next time you open the app.");
const QString tipsTitle = QStringLiteral("Tips");
const QString borderlessTip =
    QStringLiteral("Run your game in Borderless Windowed mode for instant alt-tab back to this app.");
} // namespace settingsText

} // namespace kestrovin
