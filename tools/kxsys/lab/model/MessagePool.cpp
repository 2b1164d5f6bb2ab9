#include "lab/model/MessagePool.h"

#include <algorithm>

namespace kxsys::lab {
namespace {

constexpr size_t kBatchSize = 256;
constexpr size_t kBatchBytes = 256 * 1024;

} // namespace

void MessageBatch::add(std::string_view topic, std::string_view payload) {
    if (bytes_.empty())
        bytes_.reserve(kBatchBytes);
    spans_.push_back({bytes_.size(), topic.size(), payload.size()});
    bytes_.append(topic);
    bytes_.append(payload);
}

MessagePool::MessagePool(std::function<void(const MessageBatch &)> work, size_t threads) : work_(std::move(work)) {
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

size_t MessagePool::defaultThreads() {
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<size_t>(cores - 1, 1, 4);
}

void MessagePool::push(std::string_view topic, std::string_view payload) {
    filling_.add(topic, payload);
    if (filling_.size() >= kBatchSize)
        handOver();
}

void MessagePool::handOver() {
    if (filling_.empty())
        return;
    {
        std::lock_guard<std::mutex> guard(mutex_);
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
        ++busy_;
        lock.unlock();
        work_(batch);
        lock.lock();
        --busy_;
        if (queue_.empty() && busy_ == 0)
            idle_.notify_all();
    }
}

} // namespace kxsys::lab
