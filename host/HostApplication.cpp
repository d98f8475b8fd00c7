#include "host/HostApplication.h"

#include "engine/channels/ChannelRegistry.h"
#include "engine/platform/LargeAllocations.h"
#include "engine/view/EngineView.h"
#include "host/AppDelegate.h"
#include "host/MainWindow.h"
#include "host/TerminationSignals.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>

namespace kestrovin::host {

namespace {

// How long the program waits for its workers once its window has gone.
constexpr int pooledWorkWaitMs = 5000;

// Past the wait for the workers: the program ends at once, without the destructors that
// would wait for the same work again.
[[noreturn]] void endNow(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

} // namespace

int runMainLoop(QApplication& application, const QString& appLibraryPath)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrovin"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestrovin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTROVIN_VERSION));
    // Pictures, covers and their encodings are megabytes each and come and go: each
    // goes back to the system when it is freed rather than staying with a thread.
    returnLargeAllocationsToTheSystem();

    int status = 0;
    // A task stuck on a disk that never answers would hold the program open for good, so
    // the waits for the workers below share one bound.
    QDeadlineTimer workersEnd;
    {
        AppDelegate delegate;
        delegate.attach(application);

        MainWindow window(appLibraryPath);
        // A request to end the program is a request to close its window: the app hears it
        // as the user's close and flushes before the window goes and the loop returns. In
        // place before the app starts, which may already run the event loop.
        TerminationSignals termination;
        QObject::connect(&termination, &TerminationSignals::terminationRequested, &window,
                         [&window] { window.close(); });
        window.awakeFromNib();
        // The window stays hidden until the app's window placement has given it its bounds
        // and shows it, so that its first frame is at its place. When the app library cannot
        // be loaded, nothing will: the window shows the engine view's error at once.
        QObject::connect(window.engineView(), &EngineView::appFailed, &window, [&window] { window.show(); });
        status = application.exec();

        // The plug-ins' own workers (the database worker of the image cache) end while
        // everything they answer to still lives: the app's calls still queued are
        // answered as cancelled, the one under way finishes, then the databases close.
        workersEnd = QDeadlineTimer(pooledWorkWaitMs);
        if (!window.engineView()->channels()->endPlugins(workersEnd)) {
            qWarning("Stopped waiting for a plug-in's work still running %d ms after the window closed; ending now",
                     pooledWorkWaitMs);
            endNow(status);
        }
    }
    // Work handed to the shared pool (decoding images, preparing fonts, writing files)
    // uses the application's state and the app library's code: it ends before the
    // application object goes.
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool->waitForDone(int(workersEnd.remainingTime()))) {
        qWarning("Stopped waiting for %d pooled task(s) still running %d ms after the window closed; ending now",
                 pool->activeThreadCount(), pooledWorkWaitMs);
        endNow(status);
    }
    return status;
}

int runHost(int argc, char** argv)
{
    QApplication application(argc, argv);
    return runMainLoop(application);
}

} // namespace kestrovin::host
