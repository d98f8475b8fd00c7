#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include <unistd.h>

namespace kestrovin::test {

// Fails the test program when the work it guards has not ended in time: a read that
// waits for good (a named pipe without a writer) would otherwise hang the program,
// and a stuck pooled worker keeps it from ever ending. Guard the work by keeping a
// Watchdog alive around it; its end dismisses the watchdog.
class Watchdog {
public:
    Watchdog(std::string what, std::chrono::milliseconds limit)
        : m_thread([this, what = std::move(what), limit] { watch(what, limit); })
    {
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    ~Watchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_ended.notify_one();
        m_thread.join();
    }

private:
    void watch(const std::string& what, std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        if (m_ended.wait_for(lock, limit, [this] { return m_done; }))
            return;
        std::fprintf(stderr, "[watchdog] %s did not end within %lld ms: the test program fails\n", what.c_str(),
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        // No destructor runs: the stuck work may hold what they would wait for.
        ::_exit(3);
    }

    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_thread; // last: it starts once the members it reads are made
};

} // namespace kestrovin::test
