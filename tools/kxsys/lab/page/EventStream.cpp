/*
 * Passes shared event texts from the feed to a waiting reader under one mutex; dropping and
 * closing are both final, discard the queue and wake the reader to its End.
 */
#include "lab/page/EventStream.h"

namespace kxsys::lab::page {

bool EventStream::offer(const std::shared_ptr<const std::string> &event) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (dropped_ || closed_)
            return false;
        if (queue_.size() >= capacity_) {
            dropped_ = true;
            queue_.clear(); // nobody will read them: free them now
        } else
            queue_.push_back(event);
    }
    // The lock is released by now: the woken reader can take it at once, and dropped() locks the
    // same non-recursive mutex again.
    ready_.notify_one();
    return !dropped();
}

void EventStream::close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        queue_.clear();
    }
    ready_.notify_all();
}

EventStream::Next EventStream::take(std::string &batch, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is tested before waiting and after each wake-up, so events queued earlier
    // return at once and a spurious wake-up is not taken for news.
    ready_.wait_for(lock, wait, [&] { return dropped_ || closed_ || !queue_.empty(); });
    if (dropped_ || closed_)
        return Next::End;
    if (queue_.empty())
        return Next::Idle;
    while (!queue_.empty()) {
        batch += *queue_.front();
        queue_.pop_front();
    }
    return Next::Events;
}

bool EventStream::dropped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
}

} // namespace kxsys::lab::page
