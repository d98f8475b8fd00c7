#pragma once

#include <QString>

#include <vector>

namespace kestrovin::test {

// A port on 127.0.0.1 that listens but never completes a connection: its accept queue
// is filled and nobody accepts, so the kernel drops further connection attempts and a
// client waits in its connect phase until its own limit ends the wait.
class StalledListener {
public:
    StalledListener();
    ~StalledListener();
    StalledListener(const StalledListener&) = delete;
    StalledListener& operator=(const StalledListener&) = delete;

    quint16 port() const { return m_port; }
    QString baseUrl() const;

private:
    int m_listener = -1;
    std::vector<int> m_fillers;
    quint16 m_port = 0;
};

} // namespace kestrovin::test
