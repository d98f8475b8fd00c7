/*
 * On X11, with debug logging for the window category on at start, looks up the two close-request
 * atoms once and installs itself as a native event filter. Each client message carrying them is
 * then logged, and every event passes on unchanged. On other platforms, or with debugging off at
 * start, nothing is installed, so the destructor has nothing to remove.
 */
#include "host/plugins/CloseRequestTrace.h"
#include "host/plugins/WindowControlLog.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace kestrovin::host {

namespace {

struct TraceReplyFree {
    void operator()(void* pointer) const { std::free(pointer); }
};

xcb_atom_t traceAtom(xcb_connection_t* connection, const char* name)
{
    // Passing 0 as only_if_exists makes the server create the atom if it is missing; the call
    // waits for a round trip, and a failed reply gives none.
    std::unique_ptr<xcb_intern_atom_reply_t, TraceReplyFree> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

CloseRequestTrace::CloseRequestTrace()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !windowControlLog().isDebugEnabled())
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    m_protocols = traceAtom(connection, "WM_PROTOCOLS");
    m_deleteWindow = traceAtom(connection, "WM_DELETE_WINDOW");
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_installed = true;
}

CloseRequestTrace::~CloseRequestTrace()
{
    if (m_installed && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool CloseRequestTrace::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // Masking off the high bit also matches events sent by another client, which is how the window
    // manager delivers a close request.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    if (client->format == 32 && client->type == m_protocols && client->data.data32[0] == m_deleteWindow)
        qCDebug(windowControlLog, "the window system asks to close window %u", client->window);
    return false;
}

} // namespace kestrovin::host
