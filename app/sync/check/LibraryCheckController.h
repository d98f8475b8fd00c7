#pragma once

#include "app/sync/check/LibraryCheckState.h"
#include "app/sync/check/LibraryScan.h"
#include "engine/async/LifeToken.h"
#include "engine/state/Notifier.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace kestrovin {

// Starts and stops the library check and publishes its progress. Lives for the whole
// run of the app.
class LibraryCheckController : public Notifier<LibraryCheckState> {
public:
    ~LibraryCheckController() override;

    LibraryCheckState build(Ref ref) override;

    // Ends when the run has ended; ignored while one runs. Whatever way the run ends
    // (a failure included, which is passed on afterwards), `running` turns false and
    // the check can be started again.
    QCoro::Task<> runLibraryCheck();
    void stopLibraryCheck();

private:
    std::shared_ptr<LibraryScan> m_scan;
    // Expires with the controller: a run checks it after every wait.
    LifeToken m_life;
};

} // namespace kestrovin
