#pragma once

#include "app/core/CrashEvent.h"

#include <functional>

namespace kestrovin {

// How the crash-report client reports. Fields not set keep these defaults.
struct CrashReportOptions {
    QString dsn; // empty: the client starts but sends nothing
    QString environment;
    QString release;
    // When true, the service fills in the sender's address as the user's.
    bool sendDefaultPii = false;
    int maxBreadcrumbs = 100;
    // Runs on every event right before it is sent.
    std::function<CrashEvent(CrashEvent)> beforeSend;
};

} // namespace kestrovin
