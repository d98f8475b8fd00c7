#pragma once

#include "app/core/model/SteamIdSource.h"
#include "app/core/model/ThemeMode.h"
#include "app/ui/kit/SettingsSection.h"
#include "app/ui/kit/TexturedPanel.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <optional>

namespace kestrovin {

class Container;
class HolderWatcher;
class IconView;
class LabeledSettingRow;
class LibraryCheckSection;
class TextLabel;
class ToggleSwitch;
template<typename T>
class ChoiceGroup;

// The detected account: a check and "Detected from your Steam install", or an alert
// and how to fix it, and the id in use under it when there is one.
class SteamAccountRow : public QWidget {
    Q_OBJECT
public:
    explicit SteamAccountRow(QWidget* parent = nullptr);
    void setAccount(SteamIdSource source, const QString& steamId);

    IconView* icon() const { return m_icon; }
    TextLabel* statusLabel() const { return m_status; }
    TextLabel* idLabel() const { return m_id; }

private:
    IconView* m_icon = nullptr;
    TextLabel* m_status = nullptr;
    TextLabel* m_id = nullptr;
};

class SteamAccountSection : public SettingsSection {
    Q_OBJECT
public:
    explicit SteamAccountSection(Container& container, QWidget* parent = nullptr);
    SteamAccountRow* accountRow() const { return m_row; }

private:
    HolderWatcher* m_watcher = nullptr;
    SteamAccountRow* m_row = nullptr;
};

// Hiding guaranteed achievements by default, and the theme.
class PreferencesSection : public SettingsSection {
    Q_OBJECT
public:
    explicit PreferencesSection(Container& container, QWidget* parent = nullptr);

    LabeledSettingRow* hideGuaranteedRow() const { return m_hideRow; }
    ToggleSwitch* hideGuaranteedSwitch() const { return m_hideSwitch; }
    ChoiceGroup<ThemeMode>* themeChoices() const { return m_themeChoices; }

    // Saves the setting; once saved, and while the section is shown, the Playing-now
    // list hides or shows its Guaranteed bucket to match.
    static QCoro::Task<> toggleHideGuaranteed(QPointer<PreferencesSection> self, bool value);

private:
    void refresh();

    Container* m_container;
    HolderWatcher* m_watcher = nullptr;
    LabeledSettingRow* m_hideRow = nullptr;
    ToggleSwitch* m_hideSwitch = nullptr;
    ChoiceGroup<ThemeMode>* m_themeChoices = nullptr;
    std::optional<bool> m_shownHide;
    std::optional<ThemeMode> m_shownTheme;
};

// Crash-report consent. After the user switched reports on during this visit, the row
// says that reporting starts again at the next start.
class PrivacySection : public SettingsSection {
    Q_OBJECT
public:
    explicit PrivacySection(Container& container, QWidget* parent = nullptr);

    LabeledSettingRow* crashReportsRow() const { return m_row; }
    ToggleSwitch* crashReportsSwitch() const { return m_switch; }
    bool lastToggledValue() const { return m_lastToggledValue; }

    static QCoro::Task<> toggleCrashReports(QPointer<PrivacySection> self, bool value);

private:
    void refresh();
    void showSubtitle();

    Container* m_container;
    HolderWatcher* m_watcher = nullptr;
    LabeledSettingRow* m_row = nullptr;
    ToggleSwitch* m_switch = nullptr;
    std::optional<bool> m_shownEnabled;
    bool m_lastToggledValue = false;
};

class TipsSection : public SettingsSection {
    Q_OBJECT
public:
    explicit TipsSection(QWidget* parent = nullptr);
};

// The page of "/settings": account, preferences, the library check, privacy and a tip,
// in one column. Every control writes through the settings holder and follows it.
class SettingsPage : public TexturedPanel {
    Q_OBJECT
public:
    explicit SettingsPage(Container& container, QWidget* parent = nullptr);

    SteamAccountSection* steamAccountSection() const { return m_account; }
    PreferencesSection* preferencesSection() const { return m_preferences; }
    LibraryCheckSection* libraryCheckSection() const { return m_libraryCheck; }
    PrivacySection* privacySection() const { return m_privacy; }

private:
    SteamAccountSection* m_account = nullptr;
    PreferencesSection* m_preferences = nullptr;
    LibraryCheckSection* m_libraryCheck = nullptr;
    PrivacySection* m_privacy = nullptr;
};

} // namespace kestrovin
