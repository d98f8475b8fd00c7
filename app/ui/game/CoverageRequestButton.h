#pragma once

#include "app/ui/game/OptionalControl.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace kestrovin {

class Container;
class CoverageRequestedNote;
class DisabledWrapper;
class HolderWatcher;
class KitButton;

// For a game the content server has no hints for: a button that asks for the game to
// be covered, or, once asked, a note that says so. Takes no space for a game with
// hints, and while the coverage index is not known.
class CoverageRequestButton : public OptionalControl {
    Q_OBJECT

public:
    CoverageRequestButton(Container& container, int appId, QWidget* parent = nullptr);

    int appId() const { return m_appId; }
    bool isBusy() const { return m_busy; }
    // Null unless shown.
    KitButton* button() const;
    CoverageRequestedNote* note() const { return m_note; }

    // Sends the request (the button's action).
    void requestCoverage();

private:
    static QCoro::Task<> send(QPointer<CoverageRequestButton> self, Container* container, int appId, QString steamId);
    void refresh();
    void setBusy(bool busy);

    Container* m_container;
    int m_appId;
    bool m_busy = false;
    HolderWatcher* m_watcher;
    DisabledWrapper* m_wrapper = nullptr;
    KitButton* m_button = nullptr;
    CoverageRequestedNote* m_note = nullptr;
};

} // namespace kestrovin
