#pragma once

#include "app/core/model/PrivateFeatureLevel.h"
#include "app/ui/kit/IconView.h"
#include "app/ui/kit/SettingsSection.h"
#include "app/ui/kit/TexturedPanel.h"
#include "app/ui/kit/UrlOpener.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace kestrovin {

class Container;
class DisabledWrapper;
class HolderWatcher;
class KitButton;

// A check in the success colour for a feature that works, a partial circle in the
// warning colour for one that works in part.
class VisibilityLevelIcon : public IconView {
    Q_OBJECT
public:
    explicit VisibilityLevelIcon(PrivateFeatureLevel level, QWidget* parent = nullptr);
    PrivateFeatureLevel level() const { return m_level; }

private:
    PrivateFeatureLevel m_level;
};

// What works with a public and with a private profile, feature by feature, and the
// one case where even the played game is partial.
class ProfileVisibilityTable : public SettingsSection {
    Q_OBJECT
public:
    explicit ProfileVisibilityTable(QWidget* parent = nullptr);
    // The level icons row by row: public, then private.
    const QList<VisibilityLevelIcon*>& levelIcons() const { return m_levelIcons; }

private:
    QList<VisibilityLevelIcon*> m_levelIcons;
};

// The steps to make the profile public and the button that opens the privacy settings.
class MakeProfilePublicSection : public SettingsSection {
    Q_OBJECT
public:
    explicit MakeProfilePublicSection(QWidget* button, QWidget* parent = nullptr);
};

// The page of "/private-account": what a private profile narrows and how to open it up.
class PrivateAccountPage : public TexturedPanel {
    Q_OBJECT
public:
    PrivateAccountPage(Container& container, UrlOpener opener = UrlOpener(), QWidget* parent = nullptr);

    DisabledWrapper* openButtonWrapper() const { return m_wrapper; }
    KitButton* openButton() const { return m_button; }
    ProfileVisibilityTable* visibilityTable() const { return m_table; }

    // Opens the account's privacy settings in the browser; when the address cannot be
    // made or the browser does not open, and the page is still shown, says so in a toast.
    static QCoro::Task<> openSteamPrivacySettings(QPointer<PrivateAccountPage> self);

private:
    Container* m_container;
    UrlOpener m_opener;
    HolderWatcher* m_watcher = nullptr;
    ProfileVisibilityTable* m_table = nullptr;
    KitButton* m_button = nullptr;
    DisabledWrapper* m_wrapper = nullptr;
};

} // namespace kestrovin
