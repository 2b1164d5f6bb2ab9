// One client's stream of events: a bounded queue that the feed fills and the client's connection
// thread empties. A stream that falls a whole queue behind is dropped, so that a client that stops
// reading neither slows the feed nor grows the server's memory.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace kxsys::lab::page {

class EventStream {
public:
    EventStream(size_t capacity, std::uint64_t startSequence) : capacity_(capacity), startSequence_(startSequence) {}

    // The number of the last event before the stream began: a snapshot told at least this number
    // holds everything the stream will not carry.
    std::uint64_t startSequence() const { return startSequence_; }

    // The feed's side: false when the stream was dropped (now or before).
    bool offer(const std::shared_ptr<const std::string> &event);
    void close();

    enum class Next { Events, Idle, End };
    // The connection's side: appends what is queued to `batch` (Events), or waits up to `wait`
    // for it (Idle when nothing came); End once the stream was dropped or closed.
    Next take(std::string &batch, std::chrono::milliseconds wait);

    bool dropped() const;

private:
    const size_t capacity_;
    const std::uint64_t startSequence_;
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::shared_ptr<const std::string>> queue_;
    bool dropped_ = false;
    bool closed_ = false;
};

} // namespace kxsys::lab::page
