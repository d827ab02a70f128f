#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace cupsclient {

// Runs `work` on a thread of its own. On the event loop's thread the caller waits in a nested
// event loop, so the windows repaint and take clicks; elsewhere it simply waits. Nothing comes
// back when `work` outlasts `wait`: `orphan` then gets its result on the worker, to undo it.
template <class R>
std::optional<R> runBounded(std::function<R()> work, std::chrono::milliseconds wait,
                            std::function<void(R&)> orphan = {})
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return work(); // no window to keep answering; each wait inside is limited all the same

    struct Shared
    {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<R> result;
        QEventLoop* loop = nullptr;
        bool abandoned = false;
    };
    auto shared = std::make_shared<Shared>();
    QEventLoop loop;
    {
        std::lock_guard lock(shared->mutex);
        shared->loop = &loop;
    }
    std::thread([shared, work = std::move(work), orphan = std::move(orphan)] {
        R r = work();
        std::lock_guard lock(shared->mutex);
        if (shared->abandoned) {
            if (orphan)
                orphan(r);
            return;
        }
        shared->result = std::move(r);
        shared->done.notify_all();
        if (shared->loop)
            QMetaObject::invokeMethod(shared->loop, &QEventLoop::quit, Qt::QueuedConnection);
    }).detach();

    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(wait);
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        std::unique_lock lock(shared->mutex);
        if (shared->result || !deadline.isActive() || std::chrono::steady_clock::now() >= end) {
            shared->loop = nullptr;
            shared->abandoned = !shared->result;
            return std::move(shared->result);
        }
        lock.unlock();
        // Once the application quits, every nested loop returns at once (with -1): the rest of
        // the wait is on the clock, not a spinning loop.
        if (loop.exec() == -1) {
            lock.lock();
            shared->done.wait_until(lock, end, [&] { return shared->result.has_value(); });
        }
    }
}

} // namespace cupsclient
