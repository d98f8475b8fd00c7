#pragma once

#include "app/sync/check/LibraryCheckState.h"
#include "app/ui/kit/SettingsSection.h"

#include <QPointer>

namespace kestrovin {

class Container;
class HolderWatcher;
class KitButton;
class LabeledSettingRow;

// Starts and stops the library check: "Check library" with its icon, or "Stop" with the
// spinner while a run goes on. It takes presses only while enabled.
class LibraryCheckButton : public QWidget {
    Q_OBJECT
public:
    LibraryCheckButton(Container& container, QWidget* parent = nullptr);

    void setState(bool running, bool enabled);
    bool isRunning() const { return m_running; }
    KitButton* button() const { return m_button; }

private:
    void pressed();

    Container* m_container;
    KitButton* m_button = nullptr;
    bool m_running = false;
};

// The library check panel: what a check will do, how far the current run has come or
// how the last one ended, and the button that starts or stops it. The settings page and
// the Platinum Showcase show the same panel over the same run.
class LibraryCheckSection : public SettingsSection {
    Q_OBJECT
public:
    explicit LibraryCheckSection(Container& container, QWidget* parent = nullptr);

    LabeledSettingRow* row() const { return m_row; }
    LibraryCheckButton* checkButton() const { return m_button; }

private:
    void refresh();

    HolderWatcher* m_watcher = nullptr;
    LabeledSettingRow* m_row = nullptr;
    LibraryCheckButton* m_button = nullptr;
};

} // namespace kestrovin
