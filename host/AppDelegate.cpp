/*
 * Copies the delegate's fixed answers onto the application: quit when the last window closes, and
 * a dynamic property holding the restorable-state answer.
 */
#include "host/AppDelegate.h"

#include <QApplication>

namespace kestrovin::host {

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent)
{
}

void AppDelegate::attach(QApplication& application)
{
    application.setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
    application.setProperty("supportsSecureRestorableState", applicationSupportsSecureRestorableState());
}

} // namespace kestrovin::host
