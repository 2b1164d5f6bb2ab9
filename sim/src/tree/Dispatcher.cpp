/*
 * Passes announcements from the posting threads to one worker through a queue. Posting or waiting
 * starts the worker, which takes one entry at a time and delivers it with mutex_ released; busy_
 * covers the time between taking an entry and finishing it. Entries still queued at stop are not
 * delivered.
 */
#include "tree/Dispatcher.h"

namespace vornsim {

void Dispatcher::post(Announcement announcement) {
    std::lock_guard<std::mutex> guard(mutex_);
    queue_.push_back(std::move(announcement));
    startIfNeeded();
    wake_.notify_one();
}

void Dispatcher::waitIdle() {
    if (onDispatcherThread())
        return;
    std::unique_lock<std::mutex> lock(mutex_);
    startIfNeeded();
    // Without the !started_ test a waiter would sleep forever when no thread could be started.
    idle_.wait(lock, [this] { return stopped_ || !started_ || (queue_.empty() && !busy_); });
}

void Dispatcher::stop() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopped_ = true;
        wake_.notify_all();
        idle_.notify_all();
    }
    if (thread_.joinable() && !onDispatcherThread())
        thread_.join();
}

void Dispatcher::startIfNeeded() {
    if (started_ || stopped_)
        return;
    try {
        thread_ = std::thread(&Dispatcher::run, this);
        started_ = true;
    } catch (...) {
        // No thread now; the next post or wait tries again.
    }
}

void Dispatcher::run() {
    threadId_.store(std::this_thread::get_id());
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
        if (stopped_)
            break;
        Announcement announcement = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        // Released so that an observer can cause further posts during its own notification.
        lock.unlock();
        {
            std::lock_guard<std::recursive_mutex> delivering(delivery_);
            deliver_(announcement);
            // Freed under the delivery lock and before idleness is signalled.
            announcement.retired.reset();
        }
        lock.lock();
        busy_ = false;
        if (queue_.empty())
            idle_.notify_all();
    }
    busy_ = false;
    idle_.notify_all();
}

} // namespace vornsim
