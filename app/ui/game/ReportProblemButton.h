#pragma once

#include "app/ui/game/OptionalControl.h"

#include <QPointer>

namespace kestrovin {

class Container;
class HolderWatcher;
class KitButton;
class ReportProblemDialog;

// For a game whose curated content has hints: a small button that opens the dialog to
// report a problem with that content. Takes no space for any other game, and while the
// coverage index is not known.
class ReportProblemButton : public OptionalControl {
    Q_OBJECT

public:
    ReportProblemButton(Container& container, int appId, QWidget* parent = nullptr);

    int appId() const { return m_appId; }
    KitButton* button() const { return m_button; }
    // The open dialog, or null.
    ReportProblemDialog* dialog() const { return m_dialog; }

private:
    void refresh();
    void openDialog();

    Container* m_container;
    int m_appId;
    KitButton* m_button;
    HolderWatcher* m_watcher;
    QPointer<ReportProblemDialog> m_dialog;
};

} // namespace kestrovin
