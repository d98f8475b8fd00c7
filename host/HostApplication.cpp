#include "host/HostApplication.h"

#include "host/AppDelegate.h"
#include "host/MainWindow.h"

#include <QApplication>

namespace kestrovin::host {

int runMainLoop(QApplication& application, const QString& appLibraryPath)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrovin"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestrovin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTROVIN_VERSION));

    AppDelegate delegate;
    delegate.attach(application);

    MainWindow window(appLibraryPath);
    window.awakeFromNib();
    window.show();
    return application.exec();
}

int runHost(int argc, char** argv)
{
    QApplication application(argc, argv);
    return runMainLoop(application);
}

} // namespace kestrovin::host
