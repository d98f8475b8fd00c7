#include "host/plugins/CloseRequestTrace.h"

namespace kestrovin::host {

// A close request reaches the window as a close event directly: the window control's
// own trace of that event is the first step there is.
CloseRequestTrace::CloseRequestTrace() = default;

CloseRequestTrace::~CloseRequestTrace() = default;

bool CloseRequestTrace::nativeEventFilter(const QByteArray&, void*, qintptr*)
{
    return false;
}

} // namespace kestrovin::host
