#include "host/plugins/WindowFrameProbe.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace kestrovin::host {

namespace {

using ProbeDeadline = std::chrono::steady_clock::time_point;

constexpr auto frameProbeTimeLimit = std::chrono::milliseconds(1000);
// How long one request for the frame waits for its answer before it is sent again.
constexpr auto frameRequestRepeat = std::chrono::milliseconds(100);
// Far outside every screen: a window manager that puts a window where it asks to be
// never shows the probe.
constexpr int16_t probeOffscreen = -20000;
constexpr uint16_t probeWidth = 320;
constexpr uint16_t probeHeight = 240;
// WM_NORMAL_HINTS flags: a position the user asked for, and the frame's corner kept there.
constexpr uint32_t sizeHintsUserPosition = 1;
constexpr uint32_t sizeHintsProgramPosition = 4;
constexpr uint32_t sizeHintsWindowGravity = 512;
constexpr uint32_t northWestGravity = 1;

struct XcbFree {
    void operator()(void* pointer) const { std::free(pointer); }
};
template<typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

struct XcbDisconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A window manager is the one client that redirects the requests of the root's children
// to itself; the root's attributes tell whether anyone does.
bool windowManagerRuns(xcb_connection_t* connection, xcb_window_t root)
{
    XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root), nullptr));
    return attributes && (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) != 0;
}

bool windowManagerSupports(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t feature)
{
    const xcb_atom_t supported = internAtom(connection, "_NET_SUPPORTED");
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i) {
        if (atoms[i] == feature)
            return true;
    }
    return false;
}

// Waits, until the deadline, for an event the predicate accepts; others are dropped.
bool waitForEvent(xcb_connection_t* connection, ProbeDeadline deadline,
                  const std::function<bool(const xcb_generic_event_t*)>& wanted)
{
    xcb_flush(connection);
    while (true) {
        while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) {
            if (wanted(event.get()))
                return true;
        }
        if (xcb_connection_has_error(connection))
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
        ::poll(&readable, 1, int(left.count()));
    }
}

int eventType(const xcb_generic_event_t* event)
{
    return event->response_type & 0x7f;
}

// Window managers that follow the desktop conventions tell the frame of a window that
// is not mapped yet, on request. One that has taken the display but is still starting
// up (openbox, on a busy machine) advertises the request yet lets one that comes then
// go unanswered for good: the request is sent again until an answer comes.
QMargins requestedFrameExtents(xcb_connection_t* connection, xcb_window_t root, xcb_window_t probe,
                               ProbeDeadline deadline)
{
    const xcb_atom_t request = internAtom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = internAtom(connection, "_NET_FRAME_EXTENTS");
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = probe;
    message.type = request;
    const auto isAnswer = [probe, extents](const xcb_generic_event_t* event) {
        if (eventType(event) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        return change->window == probe && change->atom == extents;
    };
    bool told = false;
    while (!told && std::chrono::steady_clock::now() < deadline) {
        xcb_send_event(connection, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        told = waitForEvent(connection, std::min(deadline, std::chrono::steady_clock::now() + frameRequestRepeat),
                            isAnswer);
    }
    if (!told)
        return {};
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, probe, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return {};
    // Left, right, top, bottom.
    const auto* sides = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return QMargins(int(sides[0]), int(sides[2]), int(sides[1]), int(sides[3]));
}

// Other window managers frame a window only when it is mapped: the probe is mapped out
// of sight, and the frame measured as Qt measures a shown window's (the distance from
// the client to the outer edge of its top-level ancestor, borders included).
QMargins mappedFrameMargins(xcb_connection_t* connection, xcb_window_t probe, ProbeDeadline deadline)
{
    xcb_map_window(connection, probe);
    const bool framed = waitForEvent(connection, deadline, [probe](const xcb_generic_event_t* event) {
        return eventType(event) == XCB_REPARENT_NOTIFY
            && reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window == probe;
    });
    if (!framed)
        return {};
    xcb_window_t frame = probe;
    while (true) {
        XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, frame), nullptr));
        if (!tree)
            return {};
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            break;
        frame = tree->parent;
    }
    if (frame == probe)
        return {};
    XcbReply<xcb_translate_coordinates_reply_t> offset(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, probe, frame, 0, 0), nullptr));
    XcbReply<xcb_get_geometry_reply_t> outer(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, frame), nullptr));
    XcbReply<xcb_get_geometry_reply_t> client(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, probe), nullptr));
    if (!offset || !outer || !client)
        return {};
    const int border = outer->border_width;
    const int left = offset->dst_x + border;
    const int top = offset->dst_y + border;
    const int right = outer->width + border - client->width - offset->dst_x;
    const int bottom = outer->height + border - client->height - offset->dst_y;
    if (left < 0 || top < 0 || right < 0 || bottom < 0)
        return {};
    return QMargins(left, top, right, bottom);
}

QMargins measureFrame()
{
    const ProbeDeadline deadline = std::chrono::steady_clock::now() + frameProbeTimeLimit;
    int screenNumber = 0;
    std::unique_ptr<xcb_connection_t, XcbDisconnect> owned(xcb_connect(nullptr, &screenNumber));
    xcb_connection_t* connection = owned.get();
    if (xcb_connection_has_error(connection))
        return {};
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem <= 0)
        return {};
    const xcb_screen_t* screen = screens.data;
    if (!windowManagerRuns(connection, screen->root))
        return {};

    const xcb_window_t probe = xcb_generate_id(connection);
    const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, screen->root, probeOffscreen, probeOffscreen, probeWidth,
                      probeHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
    uint32_t hints[18] = {};
    hints[0] = sizeHintsUserPosition | sizeHintsProgramPosition | sizeHintsWindowGravity;
    hints[1] = uint32_t(int32_t(probeOffscreen));
    hints[2] = uint32_t(int32_t(probeOffscreen));
    hints[3] = probeWidth;
    hints[4] = probeHeight;
    hints[17] = northWestGravity;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, probe, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                        32, 18, hints);

    const QMargins margins
        = windowManagerSupports(connection, screen->root, internAtom(connection, "_NET_REQUEST_FRAME_EXTENTS"))
        ? requestedFrameExtents(connection, screen->root, probe, deadline)
        : mappedFrameMargins(connection, probe, deadline);
    xcb_destroy_window(connection, probe);
    xcb_flush(connection);
    return margins;
}

} // namespace

WindowFrameProbe::WindowFrameProbe()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        m_margins = std::async(std::launch::async, &measureFrame).share();
}

QMargins WindowFrameProbe::margins(QWidget* window) const
{
    if (m_margins.valid())
        return m_margins.get();
    // Elsewhere (Wayland, offscreen) Qt knows a window's frame once it is made.
    window->winId();
    return window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
}

} // namespace kestrovin::host
