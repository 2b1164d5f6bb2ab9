// Threads that read the messages of a retained set while the network thread goes on receiving:
// the broker's delivery, not the reading, then sets the pace. Messages travel in batches, so
// that handing them over costs next to nothing per message. Batches are read side by side but
// applied one at a time in the order they were pushed, which is the broker's: a live change
// that comes during the retained set is applied after what it changes. At most a few batches
// wait at once: a broker faster than the reading waits for it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kxsys::lab {

// Messages copied one after the other into one block: one allocation for many messages, freed
// at once by the thread that read them.
class MessageBatch {
public:
    void add(std::string_view topic, std::string_view payload);
    size_t size() const { return spans_.size(); }
    bool empty() const { return spans_.empty(); }
    std::string_view topic(size_t i) const { return {bytes_.data() + spans_[i].at, spans_[i].topicSize}; }
    std::string_view payload(size_t i) const {
        return {bytes_.data() + spans_[i].at + spans_[i].topicSize, spans_[i].payloadSize};
    }
    size_t bytes() const { return bytes_.size(); }

    uint64_t sequence = 0; // its place in the order of the batches

private:
    struct Span {
        size_t at;
        size_t topicSize;
        size_t payloadSize;
    };
    std::string bytes_;
    std::vector<Span> spans_;
};

class MessagePool {
public:
    // Runs what it is given at the batch's turn: after every earlier batch's, before any later one's.
    using InOrder = std::function<void(const std::function<void()> &apply)>;
    // work runs on the pool's threads, for one batch at a time each, and calls inOrder once with
    // what applies the batch; it must not throw.
    using Work = std::function<void(const MessageBatch &batch, const InOrder &inOrder)>;
    explicit MessagePool(Work work, size_t threads = defaultThreads());
    MessagePool(const MessagePool &) = delete;
    MessagePool &operator=(const MessagePool &) = delete;
    ~MessagePool();

    // From one thread at a time (the network's): batches fill up before they are handed over.
    void push(std::string_view topic, std::string_view payload);
    // Hands over the batch being filled and returns once every message pushed has been worked on.
    void drain();
    // Hands over the batch being filled without waiting: messages do not wait for a full batch
    // once the delivery pauses. From the pushing thread, or with it held off.
    void flush() { handOver(); }

    static size_t defaultThreads();

    // A larger message is not copied into a batch: its reader drains the pool and reads it where
    // it was received, in its turn.
    static constexpr size_t kLargestCopied = 64 * 1024;

private:
    void handOver();
    void run();
    void stop();
    void takeTurn(uint64_t sequence, const std::function<void()> &apply);

    Work work_;
    MessageBatch filling_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<MessageBatch> queue_;
    std::condition_variable turn_;
    std::condition_variable room_;
    uint64_t pushed_ = 0;  // batches handed over
    uint64_t applied_ = 0; // batches applied: the next to apply has this sequence
    size_t busy_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace kxsys::lab
