#include "engine/platform/SystemAppearanceMac.h"

#include <QPointer>

#import <AppKit/AppKit.h>

namespace kestrovin {

std::unique_ptr<SystemAppearance> SystemAppearance::create()
{
    return std::make_unique<SystemAppearanceMac>();
}

namespace {

bool effectiveAppearanceIsDark()
{
    NSAppearance* appearance = NSApp ? NSApp.effectiveAppearance : NSAppearance.currentDrawingAppearance;
    NSAppearanceName match = [appearance bestMatchFromAppearancesWithNames:@[NSAppearanceNameAqua, NSAppearanceNameDarkAqua]];
    return [match isEqualToString:NSAppearanceNameDarkAqua];
}

} // namespace

SystemAppearanceMac::SystemAppearanceMac(QObject* parent)
    : SystemAppearance(parent)
    , m_dark(effectiveAppearanceIsDark())
{
    // Posted by the system when the user switches between light and dark; the app's
    // effective appearance has changed by the time the main queue runs the block. A
    // block already queued when this object goes finds it gone.
    const QPointer<SystemAppearanceMac> self(this);
    id observer = [[NSDistributedNotificationCenter defaultCenter]
        addObserverForName:@"AppleInterfaceThemeChangedNotification"
                    object:nil
                     queue:[NSOperationQueue mainQueue]
                usingBlock:^(NSNotification*) {
                  if (self)
                      self->reread();
                }];
    m_observer = (__bridge_retained void*)observer;
}

SystemAppearanceMac::~SystemAppearanceMac()
{
    if (m_observer) {
        id observer = (__bridge_transfer id)m_observer;
        [[NSDistributedNotificationCenter defaultCenter] removeObserver:observer];
    }
}

void SystemAppearanceMac::reread()
{
    const bool dark = effectiveAppearanceIsDark();
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit changed();
}

} // namespace kestrovin
