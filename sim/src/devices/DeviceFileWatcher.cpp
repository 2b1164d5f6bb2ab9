#include "devices/DeviceFileWatcher.h"

#include "devices/FilePaths.h"

#include <chrono>

namespace vornsim {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(200);

// An editor that saves by writing a new file and renaming it over the old one leaves the path
// missing for a moment. Only a file unreadable for longer than this is reported as unreadable;
// the devices stay as they were meanwhile, as they do afterwards.
constexpr auto kUnreadableGrace = std::chrono::seconds(1);

} // namespace

std::optional<std::string> readWholeFile(const std::string &path) {
    std::FILE *file = openForReading(path);
    if (file == nullptr)
        return std::nullopt;
    std::string content;
    char chunk[16384];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        content.append(chunk, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return std::nullopt;
    return content;
}

DeviceFileWatcher::DeviceFileWatcher(std::string path, std::optional<std::string> current, OnChange onChange)
    : path_(std::move(path)), last_(std::move(current)), onChange_(std::move(onChange)) {}

void DeviceFileWatcher::start() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (stopped_ || thread_.joinable())
        return;
    try {
        thread_ = std::thread(&DeviceFileWatcher::run, this);
    } catch (...) {
        // Without a thread the file is read once only.
    }
}

void DeviceFileWatcher::stop() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopped_ = true;
        wake_.notify_all();
    }
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void DeviceFileWatcher::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, kPollInterval, [this] { return stopped_; })) {
        lock.unlock();
        try {
            poll();
        } catch (...) {
            // Out of memory reading the file: try again at the next poll.
        }
        lock.lock();
    }
}

void DeviceFileWatcher::poll() {
    std::optional<std::string> content = readWholeFile(path_);
    if (!content && last_) {
        const auto now = std::chrono::steady_clock::now();
        if (!unreadableSince_)
            unreadableSince_ = now;
        if (now - *unreadableSince_ < kUnreadableGrace)
            return;
    }
    unreadableSince_.reset();
    if (content != last_) {
        last_ = std::move(content);
        onChange_(last_);
    }
}

} // namespace vornsim
