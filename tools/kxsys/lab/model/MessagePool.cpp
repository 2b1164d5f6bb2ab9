#include "lab/model/MessagePool.h"

#include <algorithm>

#ifdef __linux__
#include <sched.h>
#endif

namespace kxsys::lab {
namespace {

constexpr size_t kBatchSize = 256;
constexpr size_t kBatchBytes = 256 * 1024;
constexpr size_t kMostWaiting = 8; // batches handed over and not yet taken by a thread

} // namespace

// All or nothing: a message that does not fit in memory leaves the batch as it was.
void MessageBatch::add(std::string_view topic, std::string_view payload) {
    if (bytes_.empty()) {
        bytes_.reserve(kBatchBytes);
        spans_.reserve(kBatchSize);
    }
    // Room for the span before the bytes go in; grown by doubling, never by one (a reserve of one
    // more would copy the spans on every message).
    if (spans_.size() == spans_.capacity())
        spans_.reserve(std::max(kBatchSize, spans_.capacity() * 2));
    const size_t at = bytes_.size();
    try {
        bytes_.append(topic);
        bytes_.append(payload);
    } catch (...) {
        bytes_.resize(at);
        throw;
    }
    spans_.push_back({at, topic.size(), payload.size()});
}

MessagePool::MessagePool(Work work, size_t threads) : work_(std::move(work)) {
    try {
        for (size_t i = 0; i < threads; ++i)
            threads_.emplace_back([this] { run(); });
    } catch (...) {
        stop();
        throw;
    }
}

MessagePool::~MessagePool() { stop(); }

void MessagePool::stop() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread &thread : threads_)
        if (thread.joinable())
            thread.join();
    threads_.clear();
}

namespace {

// The CPUs this process may run on, not the machine's: more readers than CPUs only take turns
// with the network thread.
size_t usableCpus() {
#ifdef __linux__
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return size_t(CPU_COUNT(&allowed));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

size_t MessagePool::defaultThreads() { return std::clamp<size_t>(usableCpus() - 1, 1, 4); }

void MessagePool::push(std::string_view topic, std::string_view payload) {
    filling_.add(topic, payload);
    if (filling_.size() >= kBatchSize || filling_.bytes() >= kBatchBytes)
        handOver();
}

void MessagePool::handOver() {
    if (filling_.empty())
        return;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [this] { return queue_.size() < kMostWaiting; });
        filling_.sequence = pushed_++;
        queue_.push_back(std::move(filling_));
    }
    filling_ = MessageBatch();
    wake_.notify_one();
}

void MessagePool::drain() {
    handOver();
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && busy_ == 0; });
}

void MessagePool::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty())
            return; // stopping, and nothing left
        MessageBatch batch = std::move(queue_.front());
        queue_.pop_front();
        room_.notify_one();
        ++busy_;
        lock.unlock();
        bool taken = false;
        work_(batch, [&](const std::function<void()> &apply) {
            if (!taken) {
                taken = true;
                takeTurn(batch.sequence, apply);
            }
        });
        if (!taken)
            takeTurn(batch.sequence, [] {}); // so that the later batches get theirs
        batch = MessageBatch();
        lock.lock();
        --busy_;
        if (queue_.empty() && busy_ == 0)
            idle_.notify_all();
    }
}

// Batches leave the queue in order, so every earlier batch is on a thread already or applied:
// the wait always ends.
void MessagePool::takeTurn(uint64_t sequence, const std::function<void()> &apply) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        turn_.wait(lock, [&] { return applied_ == sequence; });
    }
    try {
        apply();
    } catch (...) {
    }
    {
        std::lock_guard<std::mutex> guard(mutex_);
        ++applied_;
    }
    turn_.notify_all();
}

} // namespace kxsys::lab
