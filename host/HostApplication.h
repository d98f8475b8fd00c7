#pragma once

#include <QString>

class QApplication;

namespace kestrovin::host {

// Makes the application object and runs the main loop until the last window closes.
int runHost(int argc, char** argv);

// The same on an application object that already exists; the main window loads the
// app library from appLibraryPath (empty: beside the program).
int runMainLoop(QApplication& application, const QString& appLibraryPath = {});

} // namespace kestrovin::host
