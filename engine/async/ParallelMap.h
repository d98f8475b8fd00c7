#pragma once

#include <QList>
#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>
#include <exception>

namespace kestrovin {

// Maps every item through `map` and answers the results in the items' order. The calling
// thread works through the items itself, helped by the threads of `pool` that are idle
// when the call begins; a helper is only started on a thread that is free at once, so a
// pool whose threads are all busy (or whose only thread is the caller's) slows the work
// down but never stalls it, as a blocking QtConcurrent map would: that one waits for
// threads of its pool, even for the one the caller holds.
// `map` runs on several threads at once and must touch nothing shared unguarded. The
// first exception it throws is thrown here once every helper has stopped.
template<typename Result, typename Item, typename Map>
QList<Result> mapInParallel(const QList<Item>& items, const Map& map, QThreadPool* pool = QThreadPool::globalInstance())
{
    QList<Result> results(items.size());
    Result* const out = results.data();
    std::atomic<qsizetype> next = 0;
    std::atomic<bool> failed = false;
    QMutex mutex;
    QWaitCondition helperEnded;
    int helpersRunning = 0;
    std::exception_ptr error;

    const auto work = [&] {
        for (qsizetype index = next++; index < items.size() && !failed; index = next++) {
            try {
                out[index] = map(items[index]);
            } catch (...) {
                const QMutexLocker locker(&mutex);
                if (!error)
                    error = std::current_exception();
                failed = true;
            }
        }
    };
    const auto helper = [&] {
        work();
        const QMutexLocker locker(&mutex);
        --helpersRunning;
        helperEnded.wakeAll();
    };

    // The caller is one worker; the rest are as many idle threads as there are items left.
    for (qsizetype started = 1; started < items.size(); ++started) {
        {
            const QMutexLocker locker(&mutex);
            ++helpersRunning;
        }
        if (!pool->tryStart(helper)) {
            const QMutexLocker locker(&mutex);
            --helpersRunning;
            break;
        }
    }
    work();
    {
        // Every reference the helpers hold lives in this frame.
        QMutexLocker locker(&mutex);
        while (helpersRunning > 0)
            helperEnded.wait(&mutex);
    }
    if (error)
        std::rethrow_exception(error);
    return results;
}

} // namespace kestrovin
