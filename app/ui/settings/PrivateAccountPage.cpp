/*
 * Builds the private-account page: a table of what works with a public or a private profile, a
 * callout, numbered steps and a button that opens the privacy settings in the browser. The
 * constructor first makes the button and its disabled wrapper, then hands the wrapper to the steps
 * section. A holder watcher disables the wrapper whenever the Steam id is not a SteamID64. A click
 * starts openSteamPrivacySettings as a button action. That coroutine holds the page by QPointer,
 * reads the id again, builds the address and shows a danger toast when nothing opened.
 */
#include "app/ui/settings/PrivateAccountPage.h"

#include "app/core/BuildSettings.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/ui/settings/ColumnScrollArea.h"
#include "app/ui/settings/PrivacySettingsUrl.h"
#include "app/ui/settings/PrivateAccountText.h"
#include "app/ui/kit/ButtonAction.h"
#include "app/ui/kit/Callout.h"
#include "app/ui/kit/DisabledWrapper.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/SettingsRow.h"
#include "app/ui/kit/StatusToast.h"
#include "app/ui/kit/TextLabel.h"
#include "engine/channels/PlatformError.h"
#include "engine/state/Container.h"
#include "engine/state/HolderWatcher.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kestrovin {

namespace {

// Width of each of the two level columns. The header labels and the icons share it, so they line
// up.
constexpr int levelColumnWidth = 88;

TextLabel* wrapped(const QString& text, TypeRole role, PaletteSlot slot)
{
    auto* label = new TextLabel(text, role, slot);
    label->setWordWrap(true);
    return label;
}

// A feature cell taking the free width and two fixed cells for the public and private
// levels, so heads and icons line up.
QWidget* tableLine(QWidget* feature, QWidget* publicCell, QWidget* privateCell)
{
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 12, 0, 12);
    layout->setSpacing(0);
    layout->addWidget(feature, 1);
    // Each level cell is centred in a fixed-width box. Only the feature widget has stretch factor
    // 1, so only it grows with the page.
    for (QWidget* cell : {publicCell, privateCell}) {
        cell->setParent(line);
        auto* box = new QWidget(line);
        box->setFixedWidth(levelColumnWidth);
        auto* boxLayout = new QHBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        boxLayout->addWidget(cell, 0, Qt::AlignCenter);
        layout->addWidget(box);
    }
    return line;
}

} // namespace

// Every level other than yes gets the partial circle in the warning colour, not only partial. The
// level is kept so levelIcons readers can check it.
VisibilityLevelIcon::VisibilityLevelIcon(PrivateFeatureLevel level, QWidget* parent)
    : IconView(level == PrivateFeatureLevel::yes ? IconRole::check : IconRole::partial,
               level == PrivateFeatureLevel::yes ? &AppPalette::success : &AppPalette::warning, 18, parent)
    , m_level(level)
{
}

ProfileVisibilityTable::ProfileVisibilityTable(QWidget* parent)
    : SettingsSection(privateAccountText::tableTitle, parent)
{
    // The header row reuses tableLine with an empty feature cell, so "Public" and "Private" sit
    // over the icon columns.
    addRow(new SettingsRow(tableLine(new QWidget, new TextLabel(privateAccountText::publicColumn, TypeRole::label, &AppPalette::textMuted),
                                     new TextLabel(privateAccountText::privateColumn, TypeRole::label, &AppPalette::textMuted))));
    for (const ProfileFeatureRow& feature : profileFeatureRows()) {
        auto* publicIcon = new VisibilityLevelIcon(feature.publicLevel);
        auto* privateIcon = new VisibilityLevelIcon(feature.privateLevel);
        // Icons are appended in pairs, public then private, so icons 2k and 2k+1 belong to row k.
        // The four rows of profileFeatureRows give eight icons.
        m_levelIcons << publicIcon << privateIcon;
        addRow(new SettingsRow(tableLine(wrapped(feature.feature, TypeRole::body, &AppPalette::textPrimary), publicIcon, privateIcon)));
    }

    auto* callout = new QWidget;
    auto* column = new QVBoxLayout(callout);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(wrapped(privateAccountText::calloutHeading, TypeRole::rowTitle, &AppPalette::textPrimary));
    column->addWidget(wrapped(privateAccountText::calloutBody, TypeRole::body, &AppPalette::textPrimary));
    column->addWidget(wrapped(privateAccountText::calloutNote, TypeRole::body, &AppPalette::textMuted));
    auto* holder = new QWidget;
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 16, 0, 0);
    // The callout goes in as a plain holder row with a 16-pixel top gap, not wrapped in a
    // SettingsRow.
    holderLayout->addWidget(new Callout(IconRole::alert, callout));
    addRow(holder);
}

MakeProfilePublicSection::MakeProfilePublicSection(QWidget* button, QWidget* parent)
    : SettingsSection(privateAccountText::stepsTitle, parent)
{
    // Numbering starts at 1, so the three steps read 01, 02 and 03.
    int number = 1;
    for (const QString& step : privateAccountText::steps) {
        auto* line = new QWidget;
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 12, 0, 12);
        layout->setSpacing(16);
        // AlignTop keeps the number level with the first line of a step that wraps.
        layout->addWidget(new TextLabel(numberedStepLabel(number++), TypeRole::label, &AppPalette::accent), 0, Qt::AlignTop);
        layout->addWidget(wrapped(step, TypeRole::body, &AppPalette::textPrimary), 1);
        addRow(new SettingsRow(line));
    }
    auto* holder = new QWidget;
    auto* holderLayout = new QHBoxLayout(holder);
    holderLayout->setContentsMargins(0, 20, 0, 0);
    holderLayout->addWidget(button, 0, Qt::AlignLeft);
    holderLayout->addStretch(1);
    addRow(holder);
}

PrivateAccountPage::PrivateAccountPage(Container& container, UrlOpener opener, QWidget* parent)
    : TexturedPanel(&AppPalette::background, parent)
    , m_container(&container)
    , m_opener(std::move(opener))
{
    setObjectName(QStringLiteral("privateAccountPage"));
    // The button exists before the sections because MakeProfilePublicSection puts the wrapper, not
    // the button, in its last row.
    m_button = new KitButton(privateAccountText::openButton, KitButtonLook::primary, KitButtonSize::regular);
    m_button->setIconRole(IconRole::external);
    m_wrapper = new DisabledWrapper(m_button);
    // The task gets a QPointer to the page, so the page may close while the browser opens.
    connect(m_button, &QAbstractButton::clicked, this,
            [this] { runButtonAction(QStringLiteral("[private-account]"), openSteamPrivacySettings(QPointer(this))); });

    auto* scroll = new ColumnScrollArea;
    scroll->addToColumn(wrapped(privateAccountText::heading, TypeRole::pageHeading, &AppPalette::textPrimary));
    scroll->addToColumn(wrapped(privateAccountText::introduction, TypeRole::body, &AppPalette::textMuted));
    m_table = new ProfileVisibilityTable;
    scroll->addToColumn(m_table);
    scroll->addToColumn(new MakeProfilePublicSection(m_wrapper));
    setContent(scroll);

    // Any id that is not 17 ASCII digits disables the button, for example an empty one. refreshNow
    // runs the check once here, so the button starts in the right state.
    m_watcher = new HolderWatcher(
        container, [this] { m_wrapper->setControlDisabled(!isSteamId64(m_watcher->watch(steamIdProvider))); }, this);
    m_watcher->refreshNow();
}

QCoro::Task<> PrivateAccountPage::openSteamPrivacySettings(QPointer<PrivateAccountPage> self)
{
    // The page may already be gone when the task starts; there is nothing to open then.
    if (!self)
        co_return;
    // The base is read once and used for both the address and the failure text, so the toast names
    // the same host.
    const QString base = build::steamCommunityBase();
    const std::optional<QUrl> url = steamPrivacySettingsUrl(base, self->m_container->read(steamIdProvider));
    bool opened = false;
    if (url) {
        // The opener is copied into the coroutine frame before the await, so the call does not
        // touch the page if the page is destroyed meanwhile.
        const UrlOpener opener = self->m_opener;
        try {
            opened = co_await opener.open(*url);
        } catch (const PlatformException&) {
            opened = false;
        }
    }
    // self is checked again because the page can close during the await. An invalid id also lands
    // here, since opened is still false.
    if (!opened && self)
        showStatusToast(self, openPrivacySettingsFailedText(base), StatusTone::danger);
}

} // namespace kestrovin
