#pragma once

#include <QObject>

class QApplication;

namespace kestrovin::host {

// The application delegate: closing the main window quits the program.
class AppDelegate : public QObject {
    Q_OBJECT
    // Qt has no secure restorable state; the answer is kept where the platform can read it.
    Q_PROPERTY(bool supportsSecureRestorableState READ applicationSupportsSecureRestorableState CONSTANT)
public:
    explicit AppDelegate(QObject* parent = nullptr);

    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
    bool applicationSupportsSecureRestorableState() const { return true; }

    // Applies the delegate's answers to the application object.
    void attach(QApplication& application);
};

} // namespace kestrovin::host
