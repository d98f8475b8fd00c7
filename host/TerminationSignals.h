#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace kestrovin::host {

// Turns SIGTERM and SIGINT into a signal on the main thread, so that the program ends
// the way closing its window ends it (the app flushes what it keeps, the main loop
// returns 0) instead of being killed where it stands. The handler only writes a byte to
// a pipe that the event loop watches. One at a time; the earlier handlers are put back
// when it goes.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // Whether the handlers are in place (a pipe could be made).
    bool isWatching() const { return m_notifier != nullptr; }

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignals();

    QSocketNotifier* m_notifier = nullptr;
    struct Previous;
    std::unique_ptr<Previous> m_previous;
};

} // namespace kestrovin::host
