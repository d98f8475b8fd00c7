#pragma once

#include <QMargins>
#include <QString>

#include <atomic>
#include <thread>

struct xcb_connection_t;

namespace kestrovin::test {

// Stands in for a window manager that has taken an X display but is still starting up:
// it redirects the root's children and advertises frame-extents requests, lets the first
// `missed` of them go unanswered (as openbox does with a request that comes while it
// starts), and answers every later one with `frame`. It frames and maps nothing.
class StartingWindowManager {
public:
    StartingWindowManager(const QString& display, QMargins frame, int missed);
    ~StartingWindowManager();

    StartingWindowManager(const StartingWindowManager&) = delete;
    StartingWindowManager& operator=(const StartingWindowManager&) = delete;

    // Whether it took the display; the requests are served from then on.
    bool ready() const { return m_ready; }
    // The frame-extents requests that reached it, answered or not.
    int requestsSeen() const { return m_requestsSeen.load(); }

private:
    void serve(QMargins frame, int missed);

    xcb_connection_t* m_connection = nullptr;
    bool m_ready = false;
    int m_wake[2] = {-1, -1};
    std::atomic<int> m_requestsSeen{0};
    std::thread m_thread;
};

} // namespace kestrovin::test
