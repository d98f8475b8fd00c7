/*
 * Plays a starting window manager over XCB. The constructor connects, claims substructure redirect
 * on the root window and advertises two _NET atoms. A thread then runs serve, which sets
 * _NET_FRAME_EXTENTS on windows that ask for it once the first `missed` requests have passed. The
 * destructor wakes that thread through a pipe and joins it before disconnecting.
 */
#include "tests/support/StartingWindowManager.h"

#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace kestrovin::test {

namespace {

struct StandInReplyFree {
    // XCB allocates replies and errors with malloc, so they are released with free.
    void operator()(void* pointer) const { std::free(pointer); }
};

xcb_atom_t standInAtom(xcb_connection_t* connection, const char* name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, StandInReplyFree> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    // Only-if-exists is 0, so a missing atom is created; a failed reply gives XCB_ATOM_NONE.
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

StartingWindowManager::StartingWindowManager(const QString& display, QMargins frame, int missed)
{
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    // Stored even when the connection failed, because the destructor disconnects it in every case.
    m_connection = connection;
    if (xcb_connection_has_error(connection) || ::pipe(m_wake) != 0)
        return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Taking the display fails when another client already redirects the root's children.
    const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    std::unique_ptr<xcb_generic_error_t, StandInReplyFree> refused(xcb_request_check(
        connection, xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &events)));
    // The X server lets only one client select substructure redirect on a window, so an error here
    // leaves ready() false and starts no thread.
    if (refused)
        return;
    const xcb_atom_t supported[] = {standInAtom(connection, "_NET_REQUEST_FRAME_EXTENTS"),
                                    standInAtom(connection, "_NET_FRAME_EXTENTS")};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, standInAtom(connection, "_NET_SUPPORTED"),
                        XCB_ATOM_ATOM, 32, 2, supported);
    xcb_flush(connection);
    m_ready = true;
    m_thread = std::thread([this, frame, missed] { serve(frame, missed); });
}

StartingWindowManager::~StartingWindowManager()
{
    if (m_thread.joinable()) {
        const char stop = 0;
        // Any byte on the pipe wakes the thread's poll and makes serve return.
        [[maybe_unused]] const auto written = ::write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    for (const int end : m_wake) {
        if (end >= 0)
            ::close(end);
    }
    xcb_disconnect(m_connection);
}

void StartingWindowManager::serve(QMargins frame, int missed)
{
    xcb_connection_t* connection = m_connection;
    const xcb_atom_t request = standInAtom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = standInAtom(connection, "_NET_FRAME_EXTENTS");
    while (!xcb_connection_has_error(connection)) {
        while (std::unique_ptr<xcb_generic_event_t, StandInReplyFree> event{xcb_poll_for_event(connection)}) {
            // The top bit marks events sent with SendEvent, which is how clients send
            // frame-extents requests; masking it lets those count as client messages.
            if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                continue;
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
            // Only frame-extents requests are counted. With missed = 1, the first makes the count
            // 1 and is skipped, and the second makes it 2 and is answered.
            if (message->type != request || ++m_requestsSeen <= missed)
                continue;
            // Left, right, top, bottom.
            const uint32_t sides[] = {uint32_t(frame.left()), uint32_t(frame.right()), uint32_t(frame.top()),
                                      uint32_t(frame.bottom())};
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, message->window, extents, XCB_ATOM_CARDINAL, 32,
                                4, sides);
            xcb_flush(connection);
        }
        // Events already queued inside XCB would not make the descriptor readable, which is why
        // the queue is drained above before this wait.
        pollfd waits[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        ::poll(waits, 2, -1);
        if (waits[1].revents != 0)
            return;
    }
}

} // namespace kestrovin::test
