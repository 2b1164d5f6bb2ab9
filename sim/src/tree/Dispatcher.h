// The runtime thread that delivers announcements to observers, one at a time and in order.
// Started on first use; stop() ends it for good (process exit).
#pragma once

#include "tree/Announcement.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vornsim {

class Dispatcher {
public:
    // Called on the dispatcher thread with deliveryLock() held; must not throw.
    using Deliver = std::function<void(Announcement &)>;

    explicit Dispatcher(Deliver deliver) : deliver_(std::move(deliver)) {}
    Dispatcher(const Dispatcher &) = delete;
    Dispatcher &operator=(const Dispatcher &) = delete;

    void post(Announcement announcement);
    // Returns once the queue is empty and nothing is being delivered; at once on this thread.
    void waitIdle();
    void stop();

    // Held across each delivery. Recursive, so that an observer may (un)register from within a
    // notification, and so that whoever takes it waits for a delivery in progress.
    std::recursive_mutex &deliveryLock() { return delivery_; }
    bool onDispatcherThread() const { return std::this_thread::get_id() == threadId_.load(); }

private:
    void run();
    void startIfNeeded(); // with mutex_ held

    Deliver deliver_;
    std::recursive_mutex delivery_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Announcement> queue_;
    bool busy_ = false;
    bool started_ = false;
    bool stopped_ = false;
    std::thread thread_;
    std::atomic<std::thread::id> threadId_{};
};

} // namespace vornsim
