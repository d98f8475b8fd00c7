#pragma once

#include "app/ui/shell/ContentUpdateDialog.h"
#include "app/ui/kit/KitButton.h"

#include <QPointer>

namespace kestrovin {

class Container;

// The top bar's button that asks the content server for new tags and hints. Made once
// with the shell, it first records the index known at start as the baseline; a press
// then refreshes, tells the open pages, and reports: a toast when nothing changed or
// nothing could be checked, else the dialog of the updated games. While a check runs
// it shows a spinner and ignores presses.
class ContentUpdateButton : public KitButton {
    Q_OBJECT

public:
    // The container must outlive the button.
    explicit ContentUpdateButton(Container& container, QWidget* parent = nullptr);

    // Starts a check unless one runs.
    void checkForContentUpdates();

    // The dialog a check has open, if any.
    ContentUpdateDialog* openDialog() const { return m_dialog; }
    void setOpenDialog(ContentUpdateDialog* dialog) { m_dialog = dialog; }
    Container& container() const { return *m_container; }

    static const QString tooltipText;
    static const QString upToDateText;
    static const QString failedText;

private:
    Container* m_container;
    QPointer<ContentUpdateDialog> m_dialog;
};

} // namespace kestrovin
