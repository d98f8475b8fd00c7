/*
 * Holds one process-wide queue of callbacks and posts at most one queued drain call to the
 * application object at a time; drain runs the tasks in order.
 */
#include "engine/async/Microtasks.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <deque>
#include <exception>

namespace kestrovin {

namespace {

std::deque<std::function<void()>>& queue()
{
    static std::deque<std::function<void()>> tasks;
    return tasks;
}

bool drainPosted = false;

void drain()
{
    // Cleared first, so a task scheduled during this drain posts a fresh drain, which finds the
    // queue already emptied.
    drainPosted = false;
    auto& tasks = queue();
    while (!tasks.empty()) {
        auto task = std::move(tasks.front());
        tasks.pop_front();
        try {
            task();
        } catch (const std::exception& error) {
            // Nothing may unwind through the event loop; the other tasks still run.
            qWarning("microtask failed: %s", error.what());
        } catch (...) {
            qWarning("microtask failed");
        }
    }
}

} // namespace

void scheduleMicrotask(std::function<void()> task)
{
    queue().push_back(std::move(task));
    if (!drainPosted) {
        drainPosted = true;
        QMetaObject::invokeMethod(QCoreApplication::instance(), &drain, Qt::QueuedConnection);
    }
}

} // namespace kestrovin
