/*
 * Builds the settings page as one scrolling column: Steam account, preferences, library check,
 * crash-report consent and a tip. The account, preferences and privacy sections each own a
 * HolderWatcher on the shared container. Its callback reads providers through the watcher and sets
 * widgets, and refreshNow runs it once at construction. Taps on switches and choices do not set
 * widgets themselves. They start coroutines through runButtonAction that write through a
 * provider's notifier, and the widgets are set from what the watcher reads.
 */
#include "app/ui/settings/SettingsPage.h"

#include "app/core/SettingsNotifier.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/ui/game/HiddenTriageBuckets.h"
#include "app/ui/settings/ColumnScrollArea.h"
#include "app/ui/settings/LibraryCheckSection.h"
#include "app/ui/settings/SettingsText.h"
#include "app/ui/kit/ButtonAction.h"
#include "app/ui/kit/ChoiceGroup.h"
#include "app/ui/kit/IconView.h"
#include "app/ui/kit/LabeledSettingRow.h"
#include "app/ui/kit/SettingsRow.h"
#include "app/ui/kit/TextLabel.h"
#include "app/ui/kit/ToggleSwitch.h"
#include "engine/state/Container.h"
#include "engine/state/HolderWatcher.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kestrovin {

namespace {

// The topic passed to every runButtonAction call on this page.
const QString settingsTopic = QStringLiteral("settings");

// An icon beside a column of texts, the content of a row without a tap.
QWidget* iconAndColumn(IconView* icon, const QList<QWidget*>& texts)
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 14, 0, 14);
    row->setSpacing(14);
    // AlignTop keeps the icon beside the first line of wrapped text.
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    for (QWidget* text : texts)
        column->addWidget(text);
    row->addLayout(column, 1);
    return content;
}

} // namespace

SteamAccountRow::SteamAccountRow(QWidget* parent)
    : QWidget(parent)
{
    // Starts as an alert with empty texts until setAccount fills it.
    m_icon = new IconView(IconRole::alert, &AppPalette::warning, 18);
    m_status = new TextLabel(QString(), TypeRole::body, &AppPalette::textPrimary);
    m_status->setWordWrap(true);
    m_id = new TextLabel(QString(), TypeRole::label, &AppPalette::textMuted);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SettingsRow(iconAndColumn(m_icon, {m_status, m_id})));
}

void SteamAccountRow::setAccount(SteamIdSource source, const QString& steamId)
{
    // Only autoDetected counts as detected. Any other SteamIdSource shows the alert, the warning
    // colour and the not-detected text, whatever the id is.
    const bool detected = source == SteamIdSource::autoDetected;
    m_icon->setIconRole(detected ? IconRole::check : IconRole::alert);
    m_icon->setColorSlot(detected ? &AppPalette::success : &AppPalette::warning);
    m_status->setText(detected ? settingsText::detected : settingsText::notDetected);
    // The label role shows its text upper-cased.
    m_id->setText(steamId.isEmpty() ? QString() : usingSteamIdText(steamId));
    // An empty id hides the line, so no bare "Using SteamID" prefix is shown.
    m_id->setVisible(!steamId.isEmpty());
}

SteamAccountSection::SteamAccountSection(Container& container, QWidget* parent)
    : SettingsSection(settingsText::steamAccountTitle, parent)
{
    m_row = new SteamAccountRow;
    addRow(m_row);
    m_watcher = new HolderWatcher(
        container,
        [this] { m_row->setAccount(m_watcher->watch(steamIdSourceProvider), m_watcher->watch(steamIdProvider)); }, this);
    m_watcher->refreshNow();
}

PreferencesSection::PreferencesSection(Container& container, QWidget* parent)
    : SettingsSection(settingsText::preferencesTitle, parent)
    , m_container(&container)
{
    m_hideSwitch = new ToggleSwitch(false);
    // A tap asks for the opposite of the switch's current value. The switch itself changes only in
    // refresh, from the settings read through the watcher.
    m_hideRow = new LabeledSettingRow(settingsText::hideGuaranteedTitle, settingsText::hideGuaranteedSubtitle, m_hideSwitch,
                                      [this] {
                                          runButtonAction(settingsTopic,
                                                          toggleHideGuaranteed(QPointer(this), !m_hideSwitch->value()));
                                      });
    addRow(m_hideRow);

    // No mode is selected at creation; refresh selects the saved one. Container and mode are
    // passed as parameters of the immediately invoked coroutine lambda, not captured, so they are
    // copied into the coroutine frame.
    m_themeChoices = new ChoiceGroup<ThemeMode>(
        {ThemeMode::system, ThemeMode::light, ThemeMode::dark}, std::nullopt, themeModeLabel, [this](const ThemeMode& mode) {
            runButtonAction(settingsTopic, [](Container* container, ThemeMode chosen) -> QCoro::Task<> {
                co_await container->notifier(settingsProvider).setThemeMode(chosen);
            }(m_container, mode));
        });
    addRow(new LabeledSettingRow(settingsText::themeTitle, settingsText::themeSubtitle, m_themeChoices));

    m_watcher = new HolderWatcher(container, [this] { refresh(); }, this);
    m_watcher->refreshNow();
}

void PreferencesSection::refresh()
{
    // The shown values start as nullopt, so the first refresh sets both widgets. After that, a
    // widget is touched only when its own field changed.
    const AppSettings settings = m_watcher->watch(settingsProvider);
    // Only this section's two fields matter; other settings leave the widgets alone.
    if (m_shownHide != settings.hideGuaranteed) {
        m_shownHide = settings.hideGuaranteed;
        m_hideSwitch->setValue(settings.hideGuaranteed);
    }
    if (m_shownTheme != settings.themeMode) {
        m_shownTheme = settings.themeMode;
        m_themeChoices->setSelected(settings.themeMode);
    }
}

QCoro::Task<> PreferencesSection::toggleHideGuaranteed(QPointer<PreferencesSection> self, bool value)
{
    if (!self)
        co_return;
    // The container pointer is taken before the await; self is checked after it because the
    // section can close while saving.
    Container* container = self->m_container;
    const bool saved = co_await container->notifier(settingsProvider).setHideGuaranteed(value);
    if (!saved || !self)
        co_return;
    // Runs only after a successful save and only while the section exists. A failed save leaves
    // the hidden triage buckets as they were.
    container->notifier(hiddenTriageBucketsProvider).setGuaranteedHidden(value);
}

PrivacySection::PrivacySection(Container& container, QWidget* parent)
    : SettingsSection(settingsText::privacyTitle, parent)
    , m_container(&container)
{
    m_switch = new ToggleSwitch(false);
    m_row = new LabeledSettingRow(settingsText::crashReportsTitle, settingsText::crashReportsSubtitle, m_switch, [this] {
        runButtonAction(settingsTopic, toggleCrashReports(QPointer(this), !m_switch->value()));
    });
    addRow(m_row);
    m_watcher = new HolderWatcher(container, [this] { refresh(); }, this);
    m_watcher->refreshNow();
}

void PrivacySection::refresh()
{
    const bool enabled = m_watcher->watch(settingsProvider).crashReportsEnabled;
    // The first call always passes because m_shownEnabled starts empty. Later calls rebuild the
    // subtitle only when the saved consent flips.
    if (m_shownEnabled == enabled)
        return;
    m_shownEnabled = enabled;
    m_switch->setValue(enabled);
    showSubtitle();
}

void PrivacySection::showSubtitle()
{
    QString subtitle = settingsText::crashReportsSubtitle;
    // The restart note needs a saved toggle to true in this section's life and the setting still
    // on. For example, switch on shows the note; switch off clears m_lastToggledValue and the note
    // goes. value_or(false) means no note before the first refresh.
    if (m_lastToggledValue && m_shownEnabled.value_or(false))
        subtitle += QLatin1Char('\n') + settingsText::crashReportsRestartNote;
    m_row->setSubtitle(subtitle);
}

QCoro::Task<> PrivacySection::toggleCrashReports(QPointer<PrivacySection> self, bool value)
{
    if (!self)
        co_return;
    const bool saved = co_await self->m_container->notifier(settingsProvider).setCrashReportsEnabled(value);
    if (!saved || !self)
        co_return;
    // Set only after a successful save, so a failed toggle never shows the note. Both this and
    // refresh call showSubtitle, so the note is right whichever finishes last.
    self->m_lastToggledValue = value;
    self->showSubtitle();
}

TipsSection::TipsSection(QWidget* parent)
    : SettingsSection(settingsText::tipsTitle, parent)
{
    auto* tip = new TextLabel(settingsText::borderlessTip, TypeRole::body, &AppPalette::textPrimary);
    tip->setWordWrap(true);
    addRow(new SettingsRow(iconAndColumn(new IconView(IconRole::hint, &AppPalette::warning, 18), {tip})));
}

SettingsPage::SettingsPage(Container& container, QWidget* parent)
    : TexturedPanel(&AppPalette::background, parent)
{
    setObjectName(QStringLiteral("settingsPage"));
    auto* scroll = new ColumnScrollArea;
    scroll->addToColumn(new TextLabel(settingsText::heading, TypeRole::pageHeading, &AppPalette::textPrimary));
    m_account = new SteamAccountSection(container);
    m_preferences = new PreferencesSection(container);
    m_libraryCheck = new LibraryCheckSection(container);
    m_privacy = new PrivacySection(container);
    // The casts give the initializer list one element type. This order is the top-to-bottom order
    // on the page.
    for (QWidget* section : {static_cast<QWidget*>(m_account), static_cast<QWidget*>(m_preferences),
                             static_cast<QWidget*>(m_libraryCheck), static_cast<QWidget*>(m_privacy),
                             static_cast<QWidget*>(new TipsSection)})
        scroll->addToColumn(section);
    setContent(scroll);
}

} // namespace kestrovin
