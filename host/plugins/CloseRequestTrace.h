#pragma once

#include <QAbstractNativeEventFilter>

namespace kestrovin::host {

// Notes at debug level each close request the window system hands the program (on X11
// the window manager's WM_DELETE_WINDOW), before the toolkit turns it into a close
// event: a close that never ends then tells whether it reached the program at all.
// Changes nothing; does nothing where the platform has no such message.
class CloseRequestTrace : public QAbstractNativeEventFilter {
public:
    CloseRequestTrace();
    ~CloseRequestTrace() override;
    CloseRequestTrace(const CloseRequestTrace&) = delete;
    CloseRequestTrace& operator=(const CloseRequestTrace&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    bool m_installed = false;
    unsigned int m_protocols = 0;
    unsigned int m_deleteWindow = 0;
};

} // namespace kestrovin::host
